// The controllers start-up registers, and the consent check they rely on.
#include "coro_test.h"
#include "fake_platform.h"
#include "service/engine/engine_fixture.h"
#include "manual_clock.h"
#include "simulated_windows_host.h"

#include "controller/account_controller.h"
#include "controller/app_context.h"
#include "controller/auth_controller.h"
#include "controller/home_controller.h"
#include "controller/pin_controller.h"
#include "controller/split_tunnel_controller.h"
#include "platform/excluded_app_launcher.h"
#include "storage/pref_keys.h"
#include "view/theme/theme_controller.h"
#include "app/main.h"
#include "controller/app_lifecycle_actions.h"
#include "controller/connection/connection_ui.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "service/notification_inbox.h"
#include "view/widgets/vpn_data_consent.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Returns the text after "AllowedIPs = ", which is 13 characters, on the first such line, or an
// empty string when there is none.
QString allowedIps(const QString& config) {
    for (const QString& line : config.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("AllowedIPs = ")))
            return line.mid(13);
    return QString();
}

class ControllerSteps : public ClientStartup {
public:
    using ClientStartup::ClientStartup;
    // The API client is built before the controllers are registered.
    void buildAndRegister() {
        buildApiClient();
        registerControllers();
    }
};

struct Context {
    QTemporaryDir folder;
    AppContext app;
    // Preferences are created after the services because the store needs their data protection.
    // setCurrent lets code that reads the current context, such as hasConsent, find this one.
    Context() {
        app.services = std::make_unique<PlatformServices>();
        app.services->clock = std::make_unique<ManualClock>();
        app.services->processes = std::make_unique<RefusingProcessRunner>();
        app.services->files = makeSystemFileSystem();
        app.services->environment = std::make_unique<FixedEnvironment>();
        app.services->interfaces = std::make_unique<FakeNetworkInterfaces>();
        app.services->device = std::make_unique<FixedDeviceInfo>();
        app.services->protection = std::make_unique<FakeDataProtection>();
        app.preferences = std::make_unique<PreferenceStore>(folder.filePath(QStringLiteral("preferences.json")),
                                                            *app.services->protection);
        app.preferences->open();
        AppContext::setCurrent(&app);
    }
    // Tears down what registration created: it removes the registered controllers, runs queued
    // events, uninstalls the engine and clears the current context, all while app and folder still
    // exist.
    ~Context() {
        app.registry.remove<SplitTunnelController>();
        app.registry.remove<PinController>();
        app.registry.remove<HomeController>();
        app.registry.remove<AccountController>();
        QCoreApplication::processEvents();
        WindowsWireguardEngine::install(nullptr);
        AppContext::setCurrent(nullptr);
    }
    // The static_cast holds because the constructor always installs a ManualClock.
    ManualClock& clock() { return static_cast<ManualClock&>(*app.services->clock); }
    /// Moves the clock in small steps until `condition` holds or two minutes of it passed.
    bool runUntil(const std::function<bool()>& condition) {
        // 2400 steps of 50 ms make two minutes. Events run before each step so queued work runs at
        // the current time.
        for (int step = 0; step < 2400 && !condition(); ++step) {
            QCoreApplication::processEvents();
            clock().advance(Millis(50));
        }
        // After settling, the condition is checked once more, so the result reflects the final
        // state.
        ManualClock::settle();
        return condition();
    }
};

} // namespace

class TestStartupControllers : public QObject {
    Q_OBJECT

private slots:
    void registersTheSharedControllers() {
        Context context;
        // Dark mode is written before registration, so the ThemeController must pick it up as it
        // starts.
        context.app.preferences->write(PrefKey::darkMode, true);
        ControllerSteps(context.app).buildAndRegister();
        DependencyRegistry& registry = context.app.registry;

        QVERIFY(context.app.apiClient);
        QVERIFY(registry.isRegistered<HomeController>());
        QVERIFY(registry.isRegistered<AuthController>());
        QVERIFY(registry.find<AuthController>());
        ThemeController* theme = registry.find<ThemeController>();
        QVERIFY(theme && theme->isDarkMode());

        // The tunnel engine, the connection side's questions and the resume actions come with the controllers.
        QVERIFY(WindowsWireguardEngine::hasInstance());
        QVERIFY(registry.find<ConnectionUi>());
        QVERIFY(registry.find<AppLifecycleActions>());
        QVERIFY(registry.find<HomeController>());
        // The account and PIN pages' controllers, the PIN side over the same connection and account.
        QVERIFY(registry.find<AccountController>());
        QVERIFY(registry.find<PinController>());

        NotificationInbox* inbox = registry.find<NotificationInbox>();
        QVERIFY(inbox);
        // After both removals the inbox must still be found while AuthController is gone.
        registry.remove<NotificationInbox>();
        registry.remove<AuthController>();
        QCOMPARE(registry.find<NotificationInbox>(), inbox);
        QVERIFY(!registry.isRegistered<AuthController>());
    }

    void splitTunnellingExcludesProgramsOnlyWithTheLauncherThePlatformRegistered_data() {
        QTest::addColumn<bool>("launcher");
        QTest::newRow("a launcher (Linux)") << true;
        QTest::newRow("none (Windows)") << false;
    }
    void splitTunnellingExcludesProgramsOnlyWithTheLauncherThePlatformRegistered() {
        QFETCH(bool, launcher);
        struct IdleLauncher : ExcludedAppLauncher {
            // Returns an empty string, so any launch would count as success.
            QCoro::Task<QString> launch(QString) override { co_return QString(); }
        };
        Context context;
        // The launcher is placed in the services before registration, because canExcludeApps must
        // follow what the platform registered.
        if (launcher)
            context.app.services->excludedApps = std::make_unique<IdleLauncher>();
        ControllerSteps(context.app).buildAndRegister();
        SplitTunnelController* split = context.app.registry.find<SplitTunnelController>();
        QVERIFY(split);
        QCOMPARE(split->canExcludeApps(), launcher);
        // Ranges are accepted and saved to the app's preferences either way.
        QVERIFY(split->addRange(QStringLiteral("10.0.0.0/8")).succeeded());
        QCOMPARE(SplitTunnelSettings::read(*context.app.preferences).ranges, QStringList{"10.0.0.0/8"});
    }

    void aSavedRangeChangeReachesTheRunningWindowsTunnel_data() {
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("kill switch off") << false;
        QTest::newRow("kill switch on") << true;
    }
    void aSavedRangeChangeReachesTheRunningWindowsTunnel() {
        QFETCH(bool, killSwitch);
        Context context;
        ControllerSteps(context.app).buildAndRegister();
        // The engine start-up makes on Windows, over a simulated machine with the same clock and preferences.
        SimulatedWindowsHost host(context.clock());
        host.installWireGuard();
        // The engine gets the host for each seam, plus the same clock and preferences, and is
        // installed as the running instance.
        VpnEngine::install(std::make_unique<WindowsWireguardEngine>(
            EngineSeams{context.clock(), host, host, host, host, *context.app.preferences}));
        // Starting only begins the task. runUntil moves the clock until it finishes.
        auto connected = startTask(VpnEngine::instance().startVpn(VpnConfig{kServerConfig}, killSwitch));
        QVERIFY(context.runUntil([&connected] { return connected.done(); }));
        QCOMPARE(VpnEngine::instance().stage(), VpnStage::Connected);
        // Reads the configuration the simulated machine is running for that tunnel name.
        const auto running = [&host] { return host.tunnels.value(QStringLiteral("KorvaneVPN")).activeConfig; };
        // Before split tunnelling, everything goes through the tunnel.
        QCOMPARE(allowedIps(running()), QStringLiteral("0.0.0.0/0"));

        SplitTunnelController* split = context.app.registry.find<SplitTunnelController>();
        QVERIFY(split);
        // Both changes are saved, which must reach the running tunnel without a new startVpn call.
        QVERIFY(split->setEnabled(true).succeeded());
        QVERIFY(split->addRange(QStringLiteral("10.0.0.0/8")).succeeded());
        // Everything but 10.0.0.0/8: the ranges beside it are in, it is not, and the tunnel is up again.
        QVERIFY2(context.runUntil([&] { return allowedIps(running()).contains(QLatin1String("11.0.0.0/8")); }),
                 qPrintable(running()));
        const QStringList tunnelled = allowedIps(running()).split(QStringLiteral(", "));
        QVERIFY(tunnelled.contains(QStringLiteral("0.0.0.0/5")));
        QVERIFY(!tunnelled.contains(QStringLiteral("10.0.0.0/8")));
        // The tunnel must come back to Connected, and the kill-switch rules must be present
        // exactly when the kill switch was requested.
        QVERIFY(context.runUntil([] { return VpnEngine::instance().stage() == VpnStage::Connected; }));
        QCOMPARE(host.tunnelRunning(), true);
        QCOMPARE(!host.killSwitchRuleNames().isEmpty(), killSwitch);

        // Turning split tunnelling off must restore the full route, again with the kill switch as
        // requested.
        QVERIFY(split->setEnabled(false).succeeded());
        QVERIFY2(context.runUntil([&] { return allowedIps(running()) == QLatin1String("0.0.0.0/0"); }),
                 qPrintable(running()));
        QVERIFY(context.runUntil([] { return VpnEngine::instance().stage() == VpnStage::Connected; }));
        QCOMPARE(!host.killSwitchRuleNames().isEmpty(), killSwitch);
    }

    void consentIsOnlyTheBooleanTrue_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("consent");
        // Only the JSON boolean true counts. The text "true" and the number 1 do not.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("text true") << QJsonValue("true") << false;
        QTest::newRow("number 1") << QJsonValue(1) << false;
    }
    void consentIsOnlyTheBooleanTrue() {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, consent);
        Context context;
        // An undefined value is never written, so the key stays absent.
        if (!stored.isUndefined())
            context.app.preferences->write(PrefKey::vpnDataConsentGiven, stored);
        // hasConsent takes no arguments, so it reads the store of the context made current.
        QCOMPARE(VpnDataConsent::hasConsent(), consent);
    }
};

QTEST_GUILESS_MAIN(TestStartupControllers)
#include "tst_startup_controllers.moc"
