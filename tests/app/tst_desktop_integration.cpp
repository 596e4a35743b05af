// The client on the desktop, through the start-up step that sets it up: the tray follows the connection, closing
// the window keeps the client in the tray only when asked (tunnel untouched, PIN lock on return), and the
// connection's desktop notices.
#include "app/app_lifecycle.h"
#include "app/main.h"
#include "app/main_window.h"
#include "app/tray_presenter.h"
#include "controller/connection_notices.h"
#include "controller/desktop_integration.h"
#include "coro_test.h"
#include "fake_system_tray.h"
#include "service/desktop_notifier_impl.h"
#include "service/vpn_stage.h"
#include "view/fake_desktop_notifications.h"
#include "view/screens/settings/desktop_settings_section.h"
#include "view/shell_world.h"
#include "view/widgets/toggle_switch.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString config = QStringLiteral("[Interface]\nPrivateKey = c2VjcmV0LXByaXZhdGUta2V5LXZhbHVl\n"
                                      "Address = 10.8.0.2/32\n\n[Peer]\nPublicKey = c2VydmVyLXB1YmxpYy1rZXk=\n"
                                      "Endpoint = 203.0.113.5:51820\nAllowedIPs = 0.0.0.0/0\n");

class DesktopStartup : public ClientStartup {
public:
    using ClientStartup::ClientStartup;
    using ClientStartup::installDesktopIntegration;
};

struct DesktopWorld {
    ShellWorld shell;
    FakeSystemTray* tray = nullptr;
    FakeDesktopNotifications* notifications = nullptr;
    MainWindow* window = nullptr;
    QList<int> exitCodes;

    explicit DesktopWorld(bool trayAvailable = true) {
        auto* environment = static_cast<FixedEnvironment*>(shell.context.services->environment.get());
        environment->variables.insert(QStringLiteral("XDG_CONFIG_HOME"),
                                      shell.folder.filePath(QStringLiteral("config")));
        DependencyRegistry& registry = shell.context.registry;
        tray = &static_cast<FakeSystemTray&>(registry.put<SystemTray>(std::make_unique<FakeSystemTray>(), true));
        tray->available = trayAvailable;
        notifications = &static_cast<FakeDesktopNotifications&>(
            registry.put<DesktopNotifications>(std::make_unique<FakeDesktopNotifications>(), true));
        runTask(DesktopNotifierImpl::instanceIn(registry, *shell.context.services).init());
        window = &registry.put(std::make_unique<MainWindow>([this](int code) { exitCodes.append(code); }), true);
        window->applyWindowSettings();
        window->show();
        window->run(shell.context);
        DesktopStartup(shell.context).installDesktopIntegration();
    }
    ~DesktopWorld() {
        shell.context.registry.remove<MainWindow>();
        shell.context.registry.remove<DesktopIntegration>();
    }

    FakeSystemTray& fakeTray() { return *tray; }
    ConnectionController& connection() { return shell.home().connection(); }
    DesktopIntegration& desktop() { return *shell.context.registry.find<DesktopIntegration>(); }
    void signIn() {
        shell.preferences().write(PrefKey::bearerToken, QStringLiteral("token-of-alice"));
        emit shell.home().currentUserChanged();
    }
};

QImage pictureOf(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class DesktopIntegrationTest : public QObject {
    Q_OBJECT

private slots:
    void trayFollowsTheConnection_data() {
        QTest::addColumn<QString>("vpnState");
        QTest::addColumn<int>("trayState");
        QTest::addColumn<QString>("toggle");
        QTest::newRow("disconnected") << QString(VpnStage::disconnected) << int(TrayState::disconnected)
                                      << QStringLiteral("Connect");
        QTest::newRow("connecting") << QString(VpnStage::connecting) << int(TrayState::connecting)
                                    << QStringLiteral("Disconnect");
        QTest::newRow("authenticating") << QString(VpnStage::authenticating) << int(TrayState::connecting)
                                        << QStringLiteral("Disconnect");
        QTest::newRow("connected") << QString(VpnStage::connected) << int(TrayState::connected)
                                   << QStringLiteral("Disconnect");
        QTest::newRow("kill switch blocking")
            << QString(VpnStage::killSwitchActive) << int(TrayState::blocking) << QStringLiteral("Connect");
    }
    void trayFollowsTheConnection() {
        QFETCH(QString, vpnState);
        QFETCH(int, trayState);
        QFETCH(QString, toggle);
        DesktopWorld world;
        FakeSystemTray& tray = world.fakeTray();
        QVERIFY2(!tray.shown, "no icon before a user is signed in");
        world.signIn();
        QVERIFY(tray.shown);

        world.connection().setVpnState(vpnState);
        QCOMPARE(int(world.window->findChild<TrayPresenter*>()->state()), trayState);
        QCOMPARE(pictureOf(tray.icon), pictureOf(trayIconFor(TrayState(trayState))));
        QCOMPARE(tray.entry(TrayPresenter::toggleEntry).text, toggle);
        QVERIFY(tray.entry(TrayPresenter::toggleEntry).enabled);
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
            seen.insert(picture.cacheKey() ^
                        qHash(QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes())));
        }
        QCOMPARE(seen.size(), 4);
    }

    void signingOutOrNoTrayShowsNoIcon() {
        DesktopWorld world;
        world.signIn();
        QVERIFY(world.fakeTray().shown);
        world.shell.preferences().write(PrefKey::bearerToken, QString());
        emit world.shell.home().currentUserChanged();
        QVERIFY(!world.fakeTray().shown);

        DesktopWorld noTray(false);
        noTray.signIn();
        QVERIFY(!noTray.fakeTray().shown);
        QVERIFY2(!noTray.desktop().trayAvailable(), "the switch is not offered");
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
        world.shell.host->installTunnelService(config, true);
        world.connection().setVpnState(VpnStage::connected);
        if (keepRunning)
            world.desktop().setKeepRunningInTray(true);
        const int commandsBefore = world.shell.host->commandLog.size();

        world.window->close();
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
        world.shell.clock->advance(Millis(AppLifecycle::relockDelayMs));
        QCOMPARE(world.window->navigator()->top()->objectName(), QStringLiteral("pinLockStandIn"));

        // A later start of the program brings the hidden window back the same way.
        world.window->navigator()->pop();
        world.shell.clock->advance(Millis(AppLifecycle::unlockGraceMs));
        world.window->close();
        QCOMPARE(world.window->bringToFront(), MainWindow::Forward::raised);
        world.shell.clock->advance(Millis(AppLifecycle::relockDelayMs));
        QCOMPARE(world.window->navigator()->top()->objectName(), QStringLiteral("pinLockStandIn"));
    }

    void connectionNotices_data() {
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<bool>("stopAsked");
        QTest::addColumn<QStringList>("titles");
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
            if (stopAsked && i == states.size() - 1)
                emit world.connection().stopRequested();
            world.connection().setVpnState(states[i]);
        }
        QCoreApplication::processEvents();
        QStringList shown;
        for (const RecordedToast& toast : std::as_const(world.notifications->toasts)) {
            shown << toast.title;
            QCOMPARE(toast.id, ConnectionNotices::noticeId);
            QCOMPARE(toast.payload, ConnectionNotices::payload);
        }
        QCOMPARE(shown, titles);
    }

    void settingsSwitchesChangeWhatTheyShow() {
        DesktopWorld world;
        DesktopSettingsSection section(world.desktop(), {});
        auto* keep = section.findChild<ToggleSwitch*>(QStringLiteral("keepInTraySwitch"));
        auto* login = section.findChild<ToggleSwitch*>(QStringLiteral("startAtLoginSwitch"));
        QVERIFY(keep && login);
        QVERIFY2(!keep->isChecked() && !login->isChecked(), "both off by default");
        QVERIFY(section.findChild<QWidget*>(QStringLiteral("notificationsUnavailableRow"))->isHidden());

        QTest::mouseClick(keep, Qt::LeftButton);
        QCOMPARE(world.shell.preferences().boolValue(PrefKey::keepRunningInTray), std::optional<bool>(true));
        QVERIFY(keep->isChecked());

        const QString autostart = world.shell.folder.filePath(QStringLiteral("config/autostart/korvanevpn.desktop"));
        QTest::mouseClick(login, Qt::LeftButton);
        QVERIFY(QFile::exists(autostart));
        QFile entry(autostart);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains(QCoreApplication::applicationFilePath().toUtf8() + " --autostart"));
        QVERIFY(login->isChecked());
        QTest::mouseClick(login, Qt::LeftButton);
        QVERIFY(!QFile::exists(autostart));
        QVERIFY(!login->isChecked());

        // Where notifications cannot be shown the card says so; without a tray it offers no keep-running switch.
        world.desktop().setNotificationsAvailable(false);
        QVERIFY(!section.findChild<QWidget*>(QStringLiteral("notificationsUnavailableRow"))->isHidden());
        DesktopWorld noTray(false);
        DesktopSettingsSection bare(noTray.desktop(), {});
        QVERIFY(!bare.findChild<ToggleSwitch*>(QStringLiteral("keepInTraySwitch")));
    }

    void notificationsThatCannotBeShownAreSaidSo() {
        ShellWorld shell;
        auto& facility =
            shell.context.registry.put<DesktopNotifications>(std::make_unique<FakeDesktopNotifications>(), true);
        static_cast<FakeDesktopNotifications&>(facility).setupAnswers = {NotificationSetupResult{{}, "no bus"}};
        runTask(DesktopNotifierImpl::instanceIn(shell.context.registry, *shell.context.services).init());
        shell.context.registry.put<SystemTray>(std::make_unique<FakeSystemTray>(), true);
        DesktopStartup(shell.context).installDesktopIntegration();
        QVERIFY(!shell.context.registry.find<DesktopIntegration>()->notificationsAvailable());
        shell.context.registry.remove<DesktopIntegration>();
    }
};

QTEST_MAIN(DesktopIntegrationTest)
#include "tst_desktop_integration.moc"
