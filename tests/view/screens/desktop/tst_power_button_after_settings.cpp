// The way a user walks between the home page and Settings in the main screen, with the real pages, the real
// controller and engine on the simulated Windows host: after coming back, the first click on the power button (by
// mouse, or Tab and Space/Enter) acts, also when a setting changed meanwhile and with the animations on.
#include "view/shell_world.h"

#include "controller/connection/connection_controller.h"
#include "service/vpn_stage.h"
#include "view/screens/desktop/main_sidebar.h"
#include "view/screens/desktop/nav_entry.h"
#include "view/screens/home/desktop_home_screen.h"
#include "view/screens/home/power_button.h"
#include "view/widgets/toggle_switch.h"
#include "view/widgets/window_connection_ui.h"

namespace {
struct MainWorld : ShellWorld {
    DesktopMainScreen* screen = nullptr;
    std::unique_ptr<WindowConnectionUi> ui;

    MainWorld() {
        preferences().write(PrefKey::vpnDataConsentGiven, true);
        signUp(QStringLiteral("walker"));
        screen = makeMainScreen();
        navigator->push(screen);
        show();
        ui = std::make_unique<WindowConnectionUi>(&window);
        connection().setUi(ui.get());
        run(Millis(300));
    }
    ~MainWorld() { connection().setUi(nullptr); }

    ConnectionController& connection() { return home().connection(); }
    DesktopHomeScreen* homePage() const { return qobject_cast<DesktopHomeScreen*>(screen->page(MainPage::Vpn)); }
    PowerButton& power() const { return homePage()->powerButton(); }
    NavEntry* entry(MainPage page) const { return screen->sidebar()->entry(page); }
    ToggleSwitch* settingsSwitch(const QString& name) const {
        return screen->page(MainPage::Settings)->findChild<ToggleSwitch*>(name + QStringLiteral("Switch"));
    }

    void run(Millis total) {
        for (Millis passed{0}; passed < total; passed += Millis(50)) {
            clock->advance(Millis(50));
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    bool runUntil(const std::function<bool()>& condition, Millis limit = Millis(60000)) {
        for (Millis passed{0}; passed < limit; passed += Millis(50)) {
            if (condition())
                return true;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            clock->advance(Millis(50));
        }
        return condition();
    }
    bool settledIn(VpnStage state) {
        return runUntil(
            [&] { return connection().vpnState() == state && connection().phase() == ConnectionPhase::Idle; });
    }
    void connectToFirstServer() {
        QVERIFY(runUntil([&] { return !connection().servers().empty(); }));
        connection().saveSelectedServer(connection().servers().front());
        QVERIFY(settledIn(VpnStage::Connected));
    }
    void clickMouse(QWidget* widget, QPoint at) {
        // As a pointer does it: it moves there, then presses and releases.
        QTest::mouseMove(widget, at);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    }
    void clickMouse(QWidget* widget) { clickMouse(widget, widget->rect().center()); }
};

enum class Press { Mouse, TabSpace, TabEnter };
} // namespace
Q_DECLARE_METATYPE(Press)

class TestPowerButtonAfterSettings : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Animations::setEnabled(false); }

    void theFirstPressAfterSettingsActs_data() {
        QTest::addColumn<Press>("press");
        QTest::addColumn<bool>("animations");
        QTest::addColumn<QString>("changed"); // the setting switched on the way, empty for none
        QTest::addColumn<int>("subPageMs");   // when not 0: the rotation page is opened and left after this long
        QTest::newRow("mouse") << Press::Mouse << false << QString() << 0;
        QTest::newRow("mouse, animations") << Press::Mouse << true << QString() << 0;
        QTest::newRow("mouse after the kill switch") << Press::Mouse << true << QStringLiteral("killSwitch") << 0;
        QTest::newRow("mouse after dark mode") << Press::Mouse << true << QStringLiteral("darkMode") << 0;
        QTest::newRow("mouse after a settings page") << Press::Mouse << true << QStringLiteral("rotatingVpn") << 600;
        QTest::newRow("mouse after leaving a page still sliding in")
            << Press::Mouse << true << QStringLiteral("rotatingVpn") << 60;
        QTest::newRow("Tab and Space") << Press::TabSpace << true << QString() << 0;
        QTest::newRow("Tab and Enter after the kill switch")
            << Press::TabEnter << true << QStringLiteral("killSwitch") << 0;
        QTest::newRow("Tab and Space after a settings page")
            << Press::TabSpace << true << QStringLiteral("rotatingVpn") << 600;
    }
    void theFirstPressAfterSettingsActs() {
        QFETCH(Press, press);
        QFETCH(bool, animations);
        QFETCH(QString, changed);
        QFETCH(int, subPageMs);
        MainWorld world;
        world.connectToFirstServer();
        Animations::setEnabled(animations);

        for (const bool up : {true, false}) {
            world.clickMouse(world.entry(MainPage::Settings));
            world.run(Millis(400));
            if (!changed.isEmpty()) {
                world.clickMouse(world.settingsSwitch(changed));
                world.run(Millis(100)); // the change may still be under way when the user goes back
            }
            if (subPageMs && up) {
                // Rotation is on now, so its page can be opened; it is left by its Back button.
                world.clickMouse(world.screen->page(MainPage::Settings)->findChild<QWidget*>("rotationIntervalRow"));
                QTest::qWait(subPageMs);
                world.run(Millis(subPageMs));
                QWidget* back = world.navigator->top()->findChild<QWidget*>(QStringLiteral("backButton"));
                QVERIFY(back);
                world.clickMouse(back);
                world.run(Millis(400));
                QCOMPARE(world.navigator->top(), world.screen);
            }
            world.clickMouse(world.entry(MainPage::Vpn));
            world.run(Millis(400));
            QVERIFY(world.power().isVisible());

            if (press == Press::Mouse) {
                world.clickMouse(&world.power());
            } else {
                QVERIFY(world.entry(MainPage::Vpn)->hasFocus());
                for (int tab = 0; tab < 20 && !world.power().hasFocus(); ++tab)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY(world.power().hasFocus());
                QTest::keyClick(&world.power(), press == Press::TabSpace ? Qt::Key_Space : Qt::Key_Return);
            }
            if (up) {
                // A disconnect: the tunnel goes down (into the hold when the kill switch is on now).
                QVERIFY(
                    world.runUntil([&] { return world.connection().vpnState() != VpnStage::Connected; }, Millis(2000)));
                const bool killSwitch = world.connection().killSwitchOn();
                QVERIFY(world.settledIn(killSwitch ? VpnStage::KillSwitchActive : VpnStage::Disconnected));
            } else {
                QVERIFY(world.runUntil(
                    [&] {
                        return world.connection().vpnState() != VpnStage::Disconnected &&
                               world.connection().vpnState() != VpnStage::KillSwitchActive;
                    },
                    Millis(2000)));
                QVERIFY(world.settledIn(VpnStage::Connected));
            }
        }
    }
};

QTEST_MAIN(TestPowerButtonAfterSettings)
#include "tst_power_button_after_settings.moc"
