// The client on the desktop, through the start-up step that sets it up: the tray follows the connection, closing
// the window keeps the client in the tray only when asked (tunnel untouched, PIN lock on return), the
// connection's desktop notices, and a start at login that connects from the tray with the window hidden.
#include "app/app_lifecycle.h"
#include "app/main.h"
#include "app/main_window.h"
#include "app/tray_presenter.h"
#include "controller/app_settings_controller.h"
#include "controller/connection_notices.h"
#include "controller/desktop_integration.h"
#include "coro_test.h"
#include "fake_system_tray.h"
#include "service/desktop_notifier_impl.h"
#include "service/vpn_stage.h"
#include "view/fake_desktop_notifications.h"
#include "view/screens/pin/pin_login_screen.h"
#include "view/screens/settings/desktop_settings_section.h"
#include "view/shell_world.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/toggle_switch.h"
#include "view/widgets/window_connection_ui.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString config = QStringLiteral("[Interface]\nPrivateKey = c2OoqaA9KVNmdDFipBKxb0D1XOFeiOTl\n"
                                      "Address = 10.8.0.2/32\n\n[Peer]\nPublicKey = c2VydmVyLXB1YmxpYy1rZXk=\n"
                                      "Endpoint = 203.0.113.5:51820\nAllowedIPs = 0.0.0.0/0\n");

// Lifts these ClientStartup members into this class's public section, so the tests can run the
// start-up steps one at a time; the inherited constructor keeps building from an AppContext as the
// base does.
class DesktopStartup : public ClientStartup {
public:
    using ClientStartup::applyWindowSettings;
    using ClientStartup::ClientStartup;
    using ClientStartup::installDesktopIntegration;
    using ClientStartup::runRootApplication;
};

// The arguments the host hands the client, for one test.
struct EntryArguments {
    // Sets the application's "entryPointArguments" property for as long as this object lives; the
    // destructor clears it to an empty QVariant, so the next row or test starts with no
    // "--autostart" left over. Create it before DesktopWorld so the property is already set when
    // the start-up steps run.
    explicit EntryArguments(const QByteArrayList& arguments) {
        qApp->setProperty("entryPointArguments", QVariant::fromValue(arguments));
    }
    ~EntryArguments() { qApp->setProperty("entryPointArguments", QVariant()); }
};

// A ShellWorld with a fake tray and fake desktop notifications put into its registry, plus the
// main window. exitCodes collects every code passed to the window's exit callback, so a test can
// check whether the process would have ended, and how many times.
struct DesktopWorld {
    ShellWorld shell;
    // Both fake pointers are references into objects the registry owns, so they stay valid for as
    // long as the registry keeps them.
    FakeSystemTray* tray = nullptr;
    FakeDesktopNotifications* notifications = nullptr;
    MainWindow* window = nullptr;
    QList<int> exitCodes;

    // byHand: the constructor applies window settings, shows the window, runs it and installs the
    // desktop integration itself. later: it stops once the window exists, so a test can write
    // preferences first and then call runStartUpSteps.
    enum class SetUp { byHand, later };

    // trayAvailable false makes the fake tray report that there is no tray, which turns off every
    // keep-in-tray path.
    explicit DesktopWorld(bool trayAvailable = true, SetUp setUp = SetUp::byHand) {
        // Assumes ShellWorld's environment is a FixedEnvironment. Pointing XDG_CONFIG_HOME into
        // the world's folder puts the autostart entry under folder/config, where
        // settingsSwitchesChangeWhatTheyShow looks for it.
        auto* environment = static_cast<FixedEnvironment*>(shell.context.services->environment.get());
        environment->variables.insert(QStringLiteral("XDG_CONFIG_HOME"),
                                      shell.folder.filePath(QStringLiteral("config")));
        DependencyRegistry& registry = shell.context.registry;
        // put returns the base type, so the reference is cast back to the fake to reach its test
        // controls.
        tray = &static_cast<FakeSystemTray&>(registry.put<SystemTray>(std::make_unique<FakeSystemTray>(), true));
        tray->available = trayAvailable;
        notifications = &static_cast<FakeDesktopNotifications&>(
            registry.put<DesktopNotifications>(std::make_unique<FakeDesktopNotifications>(), true));
        // Runs the notifier's set-up to completion before the integration is installed, because
        // the integration reads its availability (see notificationsThatCannotBeShownAreSaidSo).
        runTask(DesktopNotifierImpl::instanceIn(registry, *shell.context.services).init());
        AppContext& context = shell.context;
        // The splash asks it for the app settings, once a start has registered the pages.
        registry.lazyPut<AppSettingsController>([&context] {
            // Captures the context by reference. The factory runs only when something first asks
            // for the controller, and by then the context, which lives inside shell, still exists.
            return std::make_unique<AppSettingsController>(context.apiClient->apiBaseUrl(), *context.preferences);
        });
        // The exit callback records the code instead of ending the process. It captures this, so
        // the world must stay where it was built.
        window = &registry.put(std::make_unique<MainWindow>([this](int code) { exitCodes.append(code); }), true);
        if (setUp == SetUp::later)
            return;
        // Unlike runStartUpSteps, this path calls window->run directly rather than
        // runRootApplication, so no start-up pages are registered.
        window->applyWindowSettings();
        window->show();
        window->run(shell.context);
        DesktopStartup(shell.context).installDesktopIntegration();
    }
    // Pages are destroyed before the registry objects they report to go away.
    ~DesktopWorld() {
        // The pages a start reached report to the registry's objects as they go: they go first.
        window->navigator()->replaceAll(new QWidget);
        // Runs the pending deleteLater calls now, so the replaced pages are gone before the window
        // and the integration are removed below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell.context.registry.remove<MainWindow>();
        shell.context.registry.remove<DesktopIntegration>();
        shell.context.registry.remove<AppSettingsController>();
    }

    /// The start-up steps from the window on, as the client runs them once the preferences are read.
    void runStartUpSteps() {
        // Same order as the client: window settings, then the root application (which registers
        // the pages and starts the splash), then the desktop integration last.
        DesktopStartup startup(shell.context);
        startup.applyWindowSettings();
        startup.runRootApplication();
        startup.installDesktopIntegration();
    }
    /// Moves the clock until `condition` holds, serving the demo service's answers on the way.
    bool runUntil(const std::function<bool()>& condition, Millis limit = Millis(30000)) {
        // Each round checks the condition, handles events for up to 5 ms, then moves the fake
        // clock on 50 ms. The default 30000 ms limit allows 600 rounds. The check after the loop
        // catches a condition that became true on the last advance. With a condition that is never
        // true, it serves as a plain wait: 10000 ms is 200 rounds.
        for (Millis passed{0}; passed < limit; passed += Millis(50)) {
            if (condition())
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            shell.clock->advance(Millis(50));
        }
        return condition();
    }
    /// What an earlier run left: the consent given and the last server kept.
    void keepLastServer() {
        // The server is stored as compact JSON text, the form the selectedServer preference holds.
        // It carries the same configuration text as the one installed in closingTheWindow.
        const QJsonObject server{
            {"id", 7}, {"vpn_country", "Germany"}, {"name", "Frankfurt"}, {"wireguard_configuration", config}};
        shell.preferences().write(PrefKey::selectedServer,
                                  QString::fromUtf8(QJsonDocument(server).toJson(QJsonDocument::Compact)));
        shell.preferences().write(PrefKey::vpnDataConsentGiven, true);
    }
    // Counts PinLoginScreen pages anywhere on the navigator's stack, not only the top one, so a
    // second lock stacked under the first is seen.
    int pinScreens() const {
        int count = 0;
        for (QWidget* page : window->navigator()->pages())
            count += qobject_cast<PinLoginScreen*>(page) ? 1 : 0;
        return count;
    }

    FakeSystemTray& fakeTray() { return *tray; }
    ConnectionController& connection() { return shell.home().connection(); }
    // Dereferences without a check: valid only after installDesktopIntegration has run, through
    // the byHand constructor or runStartUpSteps.
    DesktopIntegration& desktop() { return *shell.context.registry.find<DesktopIntegration>(); }
    void signIn() {
        // Writing the token alone does not update listeners; emitting currentUserChanged makes
        // them read it again. The tray icon appears only after this.
        shell.preferences().write(PrefKey::bearerToken, QStringLiteral("token-of-alice"));
        emit shell.account().currentUserChanged();
    }
};

QImage pictureOf(const QIcon& icon) {
    // Renders at 32x32 and converts to ARGB32, so two icons compare by their pixels whatever their
    // source format.
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class DesktopIntegrationTest : public QObject {
    Q_OBJECT

private slots:
    void trayFollowsTheConnection_data() {
        QTest::addColumn<VpnStage>("vpnState");
        QTest::addColumn<int>("trayState");
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<bool>("toggleEnabled");
        // Each row maps a VpnStage to the TrayState the presenter should take and to the toggle
        // entry's text and enabled state. Authenticating shares TrayState::connecting with
        // Connecting but leaves the entry disabled.
        QTest::newRow("disconnected") << VpnStage::Disconnected << int(TrayState::disconnected)
                                      << QStringLiteral("Connect") << true;
        // Nothing of ours waits for this connect (it was restored at start): choosing the entry cancels it.
        QTest::newRow("connecting") << VpnStage::Connecting << int(TrayState::connecting)
                                    << QStringLiteral("Cancel connecting") << true;
        // The system's permission prompt decides; the entry says so instead of offering what it cannot do.
        QTest::newRow("authenticating") << VpnStage::Authenticating << int(TrayState::connecting)
                                        << QStringLiteral("Connecting, please wait") << false;
        QTest::newRow("connected") << VpnStage::Connected << int(TrayState::connected) << QStringLiteral("Disconnect")
                                   << true;
        // A kill-switch block shows its own picture yet still offers Connect.
        QTest::newRow("kill switch blocking")
            << VpnStage::KillSwitchActive << int(TrayState::blocking) << QStringLiteral("Connect") << true;
    }
    void trayFollowsTheConnection() {
        QFETCH(VpnStage, vpnState);
        QFETCH(int, trayState);
        QFETCH(QString, toggle);
        QFETCH(bool, toggleEnabled);
        // A fresh byHand world for each row, so no state from an earlier row carries over.
        DesktopWorld world;
        FakeSystemTray& tray = world.fakeTray();
        QVERIFY2(!tray.shown, "no icon before a user is signed in");
        world.signIn();
        QVERIFY(tray.shown);

        // The checks follow at once with no event processing, so the presenter must update
        // synchronously with setVpnState.
        world.connection().setVpnState(vpnState);
        QCOMPARE(int(world.window->findChild<TrayPresenter*>()->state()), trayState);
        QCOMPARE(pictureOf(tray.icon), pictureOf(trayIconFor(TrayState(trayState))));
        QCOMPARE(tray.entry(TrayPresenter::toggleEntry).text, toggle);
        QCOMPARE(tray.entry(TrayPresenter::toggleEntry).enabled, toggleEnabled);
        // The byHand world never stores a server, hence the no-server text.
        QCOMPARE(tray.entry(TrayPresenter::serverEntry).text, QStringLiteral("Server: No server selected"));
        QVERIFY2(!tray.entry(TrayPresenter::serverEntry).enabled, "the server line is for reading");
        QCOMPARE(tray.entry(TrayPresenter::showEntry).text, QStringLiteral("Show window"));
        QCOMPARE(tray.entry(TrayPresenter::quitEntry).text, QStringLiteral("Quit"));
    }

    void eachStateHasItsOwnPicture() {
        QSet<qint64> seen;
        for (TrayState state :
             {TrayState::disconnected, TrayState::connecting, TrayState::connected, TrayState::blocking}) {
            const QImage picture = pictureOf(trayIconFor(state));
            QVERIFY(!picture.isNull());
            // Each of the four states adds one key, built from the image's cache key and a hash of
            // its pixel bytes. A set size of 4 means no two keys came out equal.
            seen.insert(picture.cacheKey() ^
                        qHash(QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes())));
        }
        QCOMPARE(seen.size(), 4);
    }

    void signingOutOrNoTrayShowsNoIcon() {
        DesktopWorld world;
        world.signIn();
        QVERIFY(world.fakeTray().shown);
        // An empty bearer token plus the change signal counts as signed out.
        world.shell.preferences().write(PrefKey::bearerToken, QString());
        emit world.shell.account().currentUserChanged();
        QVERIFY(!world.fakeTray().shown);

        DesktopWorld noTray(false);
        noTray.signIn();
        QVERIFY(!noTray.fakeTray().shown);
        QVERIFY2(!noTray.desktop().trayAvailable(), "the switch is not offered");
        // Keep-running is on in the preferences, yet with no tray the close still ends the process
        // with code 0.
        noTray.shell.preferences().write(PrefKey::keepRunningInTray, true);
        noTray.window->close();
        QCOMPARE(noTray.exitCodes, QList<int>{0});
    }

    void closingTheWindow_data() {
        QTest::addColumn<bool>("keepRunning");
        QTest::newRow("keep running off (default)") << false;
        QTest::newRow("keep running on") << true;
    }
    void closingTheWindow() {
        QFETCH(bool, keepRunning);
        DesktopWorld world;
        world.signIn();
        // A tunnel is installed on the host, so the checks after the close can show it untouched.
        world.shell.host->installTunnelService(config, true);
        world.connection().setVpnState(VpnStage::Connected);
        if (keepRunning)
            world.desktop().setKeepRunningInTray(true);
        // Snapshot of the host's command log; the close must add nothing to it.
        const int commandsBefore = world.shell.host->commandLog.size();

        world.window->close();
        // Worked example. With keep-running off, the close ends with {0} and the tray's Quit adds
        // a second 0, giving {0, 0}. With it on, the close leaves {} and Quit gives {0}.
        const QList<int> endedByClose = keepRunning ? QList<int>{} : QList<int>{0};
        QCOMPARE(world.exitCodes, endedByClose);
        QCOMPARE(world.window->isVisible(), false);
        QCOMPARE(world.window->isInTray(), keepRunning);
        // The close itself touches no tunnel: it runs on (kept), or its watchdog takes it down with the process.
        QVERIFY(world.shell.host->tunnelRunning());
        QCOMPARE(world.shell.host->commandLog.size(), commandsBefore);
        QVERIFY(world.fakeTray().shown);

        // Quit from the tray ends the process as a close without the tray does.
        world.fakeTray().choose(TrayPresenter::quitEntry);
        const QList<int> ended = keepRunning ? QList<int>{0} : QList<int>{0, 0};
        QCOMPARE(world.exitCodes, ended);
    }

    void theWindowComesBackFromTheTrayUnderThePinLock() {
        DesktopWorld world;
        world.signIn();
        PreferenceStore& preferences = world.shell.preferences();
        // The PIN must be both set and enabled for the lifecycle to lock.
        preferences.write(PrefKey::isPinSet, true);
        preferences.write(PrefKey::isPinEnabled, true);
        world.desktop().setKeepRunningInTray(true);
        world.window->state()->setLockPageFactory([] {
            auto* lock = new QWidget;
            lock->setObjectName(QStringLiteral("pinLockStandIn"));
            return lock;
        });
        world.window->close();
        QVERIFY(world.window->isInTray());

        // Back at once: hiding to the tray is no short absence, the lock comes all the same.
        world.fakeTray().choose(TrayPresenter::showEntry);
        QVERIFY(world.window->isVisible());
        QVERIFY(!world.window->isInTray());
        // The lock comes only after relockDelayMs of fake time, not at the moment the window
        // shows.
        world.shell.clock->advance(Millis(AppLifecycle::relockDelayMs));
        QCOMPARE(world.window->navigator()->top()->objectName(), QStringLiteral("pinLockStandIn"));

        // A later start of the program brings the hidden window back the same way.
        world.window->navigator()->pop();
        // Removing the lock counts as an unlock. Waiting unlockGraceMs first lets the next return
        // lock again instead of falling inside the grace after that unlock.
        world.shell.clock->advance(Millis(AppLifecycle::unlockGraceMs));
        world.window->close();
        // From the tray, bringToFront answers raised rather than leftHidden.
        QCOMPARE(world.window->bringToFront(), MainWindow::Forward::raised);
        world.shell.clock->advance(Millis(AppLifecycle::relockDelayMs));
        QCOMPARE(world.window->navigator()->top()->objectName(), QStringLiteral("pinLockStandIn"));
    }

    void connectionNotices_data() {
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<bool>("stopAsked");
        QTest::addColumn<QStringList>("titles");
        // Rows give the stages in order as text, whether the last change was asked for, and the
        // expected toast titles. The same connected-to-disconnected change is "Disconnected" when
        // a stop was requested and "Connection dropped" when it was not.
        QTest::newRow("connect") << QStringList{"connecting", "connected"} << false << QStringList{"Connected"};
        QTest::newRow("failed connect says nothing")
            << QStringList{"connecting", "disconnected"} << false << QStringList{};
        QTest::newRow("disconnect") << QStringList{"connected", "disconnected"} << true
                                    << QStringList{"Connected", "Disconnected"};
        QTest::newRow("dropped") << QStringList{"connected", "disconnected"} << false
                                 << QStringList{"Connected", "Connection dropped"};
        QTest::newRow("kill switch block")
            << QStringList{"connected", "kill_switch_active"} << false << QStringList{"Connected", "Internet blocked"};
        QTest::newRow("block lifted") << QStringList{"kill_switch_active", "disconnected"} << true
                                      << QStringList{"Internet blocked", "Disconnected"};
    }
    void connectionNotices() {
        QFETCH(QStringList, states);
        QFETCH(bool, stopAsked);
        QFETCH(QStringList, titles);
        DesktopWorld world;
        for (qsizetype i = 0; i < states.size(); ++i) {
            // The stop request is emitted just before the last stage only, as a user's disconnect
            // would be.
            if (stopAsked && i == states.size() - 1)
                emit world.connection().stopRequested();
            world.connection().setVpnState(stageFromText(states[i]));
        }
        // Lets any queued notices reach the fake before the toasts are read.
        QCoreApplication::processEvents();
        QStringList shown;
        for (const RecordedToast& toast : std::as_const(world.notifications->toasts)) {
            shown << toast.title;
            // Every notice carries the same id and payload, so each new one can take the place of
            // the last rather than pile up.
            QCOMPARE(toast.id, ConnectionNotices::noticeId);
            QCOMPARE(toast.payload, ConnectionNotices::payload);
        }
        QCOMPARE(shown, titles);
    }

    void settingsSwitchesChangeWhatTheyShow() {
        DesktopWorld world;
        // The section reads from and writes to the world's DesktopIntegration.
        DesktopSettingsSection section(world.desktop(), {});
        auto* keep = section.findChild<ToggleSwitch*>(QStringLiteral("keepInTraySwitch"));
        auto* login = section.findChild<ToggleSwitch*>(QStringLiteral("startAtLoginSwitch"));
        QVERIFY(keep && login);
        QVERIFY2(!keep->isChecked() && !login->isChecked(), "both off by default");
        QVERIFY(section.findChild<QWidget*>(QStringLiteral("notificationsUnavailableRow"))->isHidden());

        QTest::mouseClick(keep, Qt::LeftButton);
        // The click writes the preference at once; boolValue yields an optional, hence the
        // comparison with an engaged true.
        QCOMPARE(world.shell.preferences().boolValue(PrefKey::keepRunningInTray), std::optional<bool>(true));
        QVERIFY(keep->isChecked());

        // Lands under the XDG_CONFIG_HOME set in the DesktopWorld constructor.
        const QString autostart = world.shell.folder.filePath(QStringLiteral("config/autostart/korvanevpn.desktop"));
        QTest::mouseClick(login, Qt::LeftButton);
        QVERIFY(QFile::exists(autostart));
        QFile entry(autostart);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The entry starts this executable with "--autostart", the same flag EntryArguments hands
        // to the at-login tests.
        QVERIFY(entry.readAll().contains(QCoreApplication::applicationFilePath().toUtf8() + " --autostart"));
        QVERIFY(login->isChecked());
        // A second click deletes the entry file rather than just switching a flag.
        QTest::mouseClick(login, Qt::LeftButton);
        QVERIFY(!QFile::exists(autostart));
        QVERIFY(!login->isChecked());

        // Where notifications cannot be shown the card says so; without a tray it offers no keep-running switch.
        world.desktop().setNotificationsAvailable(false);
        // The existing section updates live when availability changes; it is not rebuilt.
        QVERIFY(!section.findChild<QWidget*>(QStringLiteral("notificationsUnavailableRow"))->isHidden());
        DesktopWorld noTray(false);
        DesktopSettingsSection bare(noTray.desktop(), {});
        QVERIFY(!bare.findChild<ToggleSwitch*>(QStringLiteral("keepInTraySwitch")));
    }

    void notificationsThatCannotBeShownAreSaidSo() {
        ShellWorld shell;
        // Built without DesktopWorld so the fake's set-up answers can be chosen before the
        // notifier is initialised.
        auto& facility =
            shell.context.registry.put<DesktopNotifications>(std::make_unique<FakeDesktopNotifications>(), true);
        // One set-up answer carrying an error text; after init, notifications count as
        // unavailable.
        static_cast<FakeDesktopNotifications&>(facility).setupAnswers = {NotificationSetupResult{{}, "no bus"}};
        runTask(DesktopNotifierImpl::instanceIn(shell.context.registry, *shell.context.services).init());
        shell.context.registry.put<SystemTray>(std::make_unique<FakeSystemTray>(), true);
        DesktopStartup(shell.context).installDesktopIntegration();
        QVERIFY(!shell.context.registry.find<DesktopIntegration>()->notificationsAvailable());
        // Removed by hand, since no DesktopWorld destructor does it here.
        shell.context.registry.remove<DesktopIntegration>();
    }

    void startingAtLogin_data() {
        QTest::addColumn<bool>("atLogin");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("autoConnect");
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("connects");
        // In these rows the window starts hidden only when the start is at login, the user is
        // signed in, auto-connect and the kill switch are on, and a tray exists. A connect happens
        // whenever the user is signed in with auto-connect on, hidden or not.
        QTest::newRow("at login, auto-connect, kill switch")
            << true << true << true << true << true << false << true << true;
        QTest::newRow("a PIN guards the window, not the tunnel")
            << true << true << true << true << true << true << true << true;
        QTest::newRow("started by hand") << false << true << true << true << true << false << false << true;
        QTest::newRow("kill switch off") << true << true << true << false << true << false << false << true;
        QTest::newRow("auto-connect off") << true << true << false << true << true << false << false << false;
        QTest::newRow("no tray to come back from") << true << true << true << true << false << false << false << true;
        QTest::newRow("signed out: no account, no connect")
            << true << false << true << true << true << false << false << false;
    }
    void startingAtLogin() {
        QFETCH(bool, atLogin);
        QFETCH(bool, signedIn);
        QFETCH(bool, autoConnect);
        QFETCH(bool, killSwitch);
        QFETCH(bool, tray);
        QFETCH(bool, pin);
        QFETCH(bool, hidden);
        QFETCH(bool, connects);
        // Declared before the world so the arguments are in place when the start-up steps run, and
        // cleared after the world is gone.
        EntryArguments arguments(atLogin ? QByteArrayList{"--autostart"} : QByteArrayList{});
        DesktopWorld world(tray, DesktopWorld::SetUp::later);
        PreferenceStore& preferences = world.shell.preferences();
        if (signedIn)
            world.shell.signUp(QStringLiteral("alice"));
        world.keepLastServer();
        preferences.write(PrefKey::autoConnect, autoConnect);
        preferences.write(PrefKey::killSwitch, killSwitch);
        if (pin) {
            // Set on the account too: the refresh of the user at start reads it back from there.
            world.shell.backend.call("POST", QStringLiteral("api/user/pin/set"), {{"pin", "482916"}},
                                     preferences.readText(PrefKey::bearerToken));
            preferences.write(PrefKey::isPinSet, true);
            preferences.write(PrefKey::isPinEnabled, true);
        }

        world.runStartUpSteps();
        QCOMPARE(world.window->isVisible(), !hidden);
        QCOMPARE(world.window->isInTray(), hidden);
        // Returns false after 30000 ms of fake time with no connect, which is what the rows
        // expecting no connect want.
        const bool connected = world.runUntil([&] { return world.connection().vpnState() == VpnStage::Connected; });
        QCOMPARE(connected, connects);
        QCOMPARE(world.shell.host->tunnelRunning(), connects);
        QCOMPARE(world.window->isVisible(), !hidden);
        if (!hidden)
            return;
        // Hidden, the tray is the way back, and it shows the connection.
        QVERIFY(world.fakeTray().shown);
        QCOMPARE(int(world.window->findChild<TrayPresenter*>()->state()), int(TrayState::connected));
        // A non-empty list of kill-switch rule names on the host shows the kill switch was applied
        // along with the connect.
        QVERIFY(!world.shell.host->killSwitchRuleNames().isEmpty());

        // Asked for a while later, once the connect's own pause of the PIN lock is over.
        world.runUntil([] { return false; }, Millis(10000));
        world.fakeTray().choose(TrayPresenter::showEntry);
        QVERIFY(world.window->isVisible());
        QVERIFY(!world.window->isInTray());
        // The start's own way on from here: the splash, then the PIN screen once (no second lock over it) or home.
        QVERIFY(world.runUntil([&] {
            const QList<QWidget*> pages = world.window->navigator()->pages();
            return std::none_of(pages.begin(), pages.end(), [](const QWidget* page) {
                return page->objectName() == QStringLiteral("desktopSplashScreen");
            });
        }));
        // Exactly one PIN screen: the start's own PIN screen and the relock on showing the window
        // do not both appear.
        QCOMPARE(world.pinScreens(), pin ? 1 : 0);
        QCOMPARE(world.window->navigator()->top()->objectName(),
                 pin ? QStringLiteral("pinLoginScreen") : QStringLiteral("desktopMainScreen"));
        QVERIFY2(world.shell.host->tunnelRunning(), "showing the window leaves the tunnel alone");
    }

    void aConnectThatFailsUnseenIsTold_data() {
        QTest::addColumn<bool>("atLogin");
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("at login, window hidden, kill switch holding") << true << true;
        QTest::newRow("started by hand") << false << false;
    }
    void aConnectThatFailsUnseenIsTold() {
        QFETCH(bool, atLogin);
        QFETCH(bool, killSwitch);
        EntryArguments arguments(atLogin ? QByteArrayList{"--autostart"} : QByteArrayList{});
        DesktopWorld world(true, DesktopWorld::SetUp::later);
        PreferenceStore& preferences = world.shell.preferences();
        world.shell.signUp(QStringLiteral("alice"));
        world.keepLastServer();
        preferences.write(PrefKey::autoConnect, true);
        preferences.write(PrefKey::killSwitch, killSwitch);
        // The host declines the elevation request, so the connect fails without a tunnel.
        world.shell.host->elevation = ElevationAnswer::Decline;
        world.runStartUpSteps();
        // The window answers for the connection side, as start-up's controllers have it.
        WindowConnectionUi windowUi(world.window);
        // windowUi lives on this function's stack, so both ways out detach it with setUi(nullptr)
        // before it is destroyed.
        world.connection().setUi(&windowUi);
        QCOMPARE(world.window->isInTray(), atLogin);
        // Collects the bodies of only the "Connection failed" toasts, leaving out any other
        // notices.
        const auto failureToasts = [&] {
            QStringList titles;
            for (const RecordedToast& toast : std::as_const(world.notifications->toasts))
                if (toast.title == QStringLiteral("Connection failed"))
                    titles << toast.body;
            return titles;
        };
        QVERIFY(world.runUntil([&] { return !failureToasts().isEmpty(); }));
        // Another 3000 ms of fake time gives any notice that follows the failure the chance to
        // appear.
        world.runUntil([] { return false; }, Millis(3000));
        QVERIFY(!world.shell.host->tunnelRunning());
        // Told once, and what follows from the failure (the hold, or plain disconnected) does not replace it.
        QCOMPARE(failureToasts().size(), 1);
        QCOMPARE(world.notifications->toasts.last().title, QStringLiteral("Connection failed"));
        QCOMPARE(world.notifications->toasts.last().payload, ConnectionNotices::payload);
        if (!atLogin) {
            world.connection().setUi(nullptr);
            return;
        }
        // The window, when it comes, says it too.
        QVERIFY(!world.window->isVisible());
        world.fakeTray().choose(TrayPresenter::showEntry);
        // The snack bar may come a little after the window shows, so it is polled for up to 2000
        // ms.
        QVERIFY(world.runUntil([&] { return SnackBar::current(world.window) != nullptr; }, Millis(2000)));
        QCOMPARE(SnackBar::current(world.window)->title(), QStringLiteral("Connection failed"));
        // The snack bar repeats the failure toast's body word for word.
        QCOMPARE(SnackBar::current(world.window)->message(), failureToasts().first());
        world.connection().setUi(nullptr);
    }

    void theTrayCarriesAHiddenStart() {
        EntryArguments arguments({"--autostart"});
        DesktopWorld world(true, DesktopWorld::SetUp::later);
        PreferenceStore& preferences = world.shell.preferences();
        world.shell.signUp(QStringLiteral("alice"));
        world.keepLastServer();
        preferences.write(PrefKey::autoConnect, true);
        preferences.write(PrefKey::killSwitch, true);
        world.runStartUpSteps();
        QVERIFY(world.window->isInTray());
        QVERIFY(world.runUntil([&] { return world.connection().vpnState() == VpnStage::Connected; }));

        // No page is there to take in the engine's stages: the tray still learns of a dropped tunnel.
        world.shell.host->stopTunnelOutside();
        QVERIFY(world.runUntil([&] { return world.connection().vpnState() == VpnStage::KillSwitchActive; }));
        QCOMPARE(int(world.window->findChild<TrayPresenter*>()->state()), int(TrayState::blocking));
        QVERIFY(!world.window->isVisible());

        // Signed out, the icon goes; the window comes, as the only way back.
        preferences.write(PrefKey::bearerToken, QString());
        emit world.shell.account().currentUserChanged();
        QVERIFY(!world.fakeTray().shown);
        QVERIFY(world.window->isVisible());
    }

    // Runs the start-up steps, which register the pages for good: after the tests that need none registered.
    void trayEntrySaysWhenItMustWait() {
        DesktopWorld world(true, DesktopWorld::SetUp::later);
        world.shell.signUp(QStringLiteral("alice"));
        world.keepLastServer();
        world.runStartUpSteps();
        FakeSystemTray& tray = world.fakeTray();
        // With a stored server and no connection yet, the entry offers Connect.
        QCOMPARE(tray.entry(TrayPresenter::toggleEntry).text, QStringLiteral("Connect"));
        tray.choose(TrayPresenter::toggleEntry);
        QVERIFY(world.runUntil([&] { return world.connection().vpnState() == VpnStage::Connected; }));
        QCOMPARE(tray.entry(TrayPresenter::toggleEntry).text, QStringLiteral("Disconnect"));

        // The tunnel service is slow to stop: the connection still shows as up, and the entry says it is going.
        world.shell.host->hang(QStringLiteral("net"), {QStringLiteral("stop")});
        tray.choose(TrayPresenter::toggleEntry);
        QVERIFY(world.runUntil([&] { return world.connection().phase() == ConnectionPhase::Stopping; }));
        QCOMPARE(tray.entry(TrayPresenter::toggleEntry).text, QStringLiteral("Disconnecting, please wait"));
        // Disabled while waiting, so a second choice cannot start another stop.
        QVERIFY(!tray.entry(TrayPresenter::toggleEntry).enabled);
    }
};

// Q_OBJECT is declared in this .cpp, so its moc output is included at the end.
QTEST_MAIN(DesktopIntegrationTest)
#include "tst_desktop_integration.moc"
