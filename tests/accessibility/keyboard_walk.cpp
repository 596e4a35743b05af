// A new user's whole way through the client by keyboard alone, while a screen reader reads the accessibility tree
// over and over: consent, register, PIN, duress PIN, recovery phrase, two-factor setup, connect, switch server
// from the panel, sign out. Keys go only to the widget that has the focus (Tab, typing, arrows, Enter, Escape,
// Space on check boxes), so every step also proves the control can be reached and worked from the keyboard. The
// walk runs KORVANE_A11Y_WALKS times (once by default). Run by with_accessibility_bus.sh.
#include "account_pages_world.h"
#include "screen_reader.h"

#include "controller/connection/connection_controller.h"
#include "demo/totp.h"
#include "view/screens/desktop/desktop_routes.h"
#include "view/screens/desktop/desktop_splash_screen.h"
#include "service/vpn_stage.h"
#include "view/screens/home/desktop_home_screen.h"
#include "view/widgets/modal_dialog.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QTest>

namespace {

const QString appPin = QStringLiteral("246810");
const QString duressPin = QStringLiteral("135790");

struct KeyboardWorld : AccountPagesWorld {
    // Connecting goes through the simulated Windows machine of the shell world (start-up's registration put the
    // engine of this machine in its place, which needs the tunnel helper).
    KeyboardWorld() {
        WindowsWireguardEngine::install(std::make_unique<WindowsWireguardEngine>(
            EngineSeams{*clock, *host, *host, *host, *host, *context.preferences}));
    }

    QWidget* focused() const { return QApplication::focusWidget(); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = focused();
        QVERIFY2(target, "nothing has the focus");
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }
    void typeText(const QString& text) {
        QWidget* target = focused();
        QVERIFY2(target, "nothing has the focus");
        QTest::keyClicks(target, text);
    }

    /// Tab until `objectName` has the focus; fails with the way Tab went when it never gets there.
    void tabTo(const QString& objectName) {
        QStringList path;
        for (int presses = 0; presses < 40; ++presses) {
            // On the page or dialog on top: a page that is leaving may have a control of the same name.
            if (focused() && focused()->objectName() == objectName && top()->isAncestorOf(focused()))
                return;
            press(Qt::Key_Tab);
            QWidget* now = focused();
            path << (now ? QString::fromLatin1(now->metaObject()->className()) + QLatin1Char('#') + now->objectName()
                         : QStringLiteral("nothing"));
        }
        QFAIL(qPrintable(QStringLiteral("Tab never reached %1: %2").arg(objectName, path.join(QStringLiteral(", ")))));
    }

    /// Lets the manual clock run while waiting, as time would pass for a user.
    bool waitFor(const std::function<bool()>& ready, int limitMs = 20000) {
        QDeadlineTimer deadline(limitMs);
        while (!deadline.hasExpired()) {
            if (ready())
                return true;
            clock->advance(Millis(100));
            QTest::qWait(20);
        }
        return ready();
    }
    /// Fails with what shows instead (the page on top, a snack bar) when `name` does not come.
    void expectTop(const QString& name) {
        if (waitFor([&] { return topName() == name; }))
            return;
        QStringList errors;
        for (const QLabel* label : top()->findChildren<QLabel*>()) {
            if (label->isVisible() && label->property("kind").toString() == QLatin1String("fieldError"))
                errors << label->text();
        }
        const QLabel* title = top()->findChild<QLabel*>(QStringLiteral("pinTitle"));
        const QString where = focused() ? QString::fromLatin1(focused()->metaObject()->className()) + QLatin1Char('#') +
                                              focused()->objectName()
                                        : QStringLiteral("nothing");
        QFAIL(qPrintable(QStringLiteral("waited for %1, but %2 shows (%3, focus on %4); snack bar: %5 %6; field "
                                        "errors: %7")
                             .arg(name, topName(), title ? title->text() : QString(), where, snackTitle(),
                                  snackMessage(), errors.join(QStringLiteral(", ")))));
    }

    void expect(const std::function<bool()>& ready, const char* what) {
        if (waitFor(ready))
            return;
        QFAIL(qPrintable(QStringLiteral("never %1; %2 shows; the connection is %3; snack bar: %4 %5")
                             .arg(QString::fromLatin1(what), topName(), stageText(home().connection().vpnState()),
                                  snackTitle(), snackMessage())));
    }

    /// Opens the server panel from the card, goes Down from its search field into the list, Down to the
    /// `downs`-th row and presses Enter (again a row further down while that row was a country's heading).
    void pickServerInPanel(int downs) {
        ConnectionController& connection = home().connection();
        const std::optional<Server> before = connection.selectedServer();
        tabTo(QStringLiteral("serverCard"));
        press(Qt::Key_Return);
        expect([&] { return focused() && focused()->objectName() == QLatin1String("serverSearch"); }, "in the search");
        press(Qt::Key_Down);
        QVERIFY(focused() && focused()->objectName() == QLatin1String("serverList"));
        for (int row = 1; row < downs; ++row)
            press(Qt::Key_Down);
        for (int tries = 0; tries < 6; ++tries) {
            press(Qt::Key_Return);
            const std::optional<Server> now = connection.selectedServer();
            if (now && (!before || now->id != before->id))
                return;
            press(Qt::Key_Down);
        }
        QFAIL("Enter in the server list picked no other server");
    }

    void setUpPinByKeyboard(const QString& pin) {
        // The page before may still be fading out with its own PIN field: wait for the new page's.
        QVERIFY(waitFor([&] {
            return focused() && focused()->objectName() == QLatin1String("pinField") && top()->isAncestorOf(focused());
        }));
        typeText(pin);
        // A user waits for the confirm step, with its warning, once the PIN was checked.
        QVERIFY(waitFor([&] {
            auto* box = top()->findChild<QWidget*>(QStringLiteral("acknowledgeBox"));
            return navigator->dialogs().isEmpty() && box && box->isVisible();
        }));
        tabTo(QStringLiteral("acknowledgeBox"));
        press(Qt::Key_Space);
        tabTo(QStringLiteral("pinField"));
        typeText(pin);
    }
};

// A helper's failed check ends the walk there.
#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

} // namespace

class TestKeyboardWalk : public QObject {
    Q_OBJECT
private slots:
    void aNewUserGoesAllTheWayByKeyboard() {
        const int walks = qMax(1, qEnvironmentVariableIntValue("KORVANE_A11Y_WALKS"));
        for (int walk = 1; walk <= walks; ++walk) {
            walkOnce(walk);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("walk %1 of %2 failed").arg(walk).arg(walks)));
        }
    }

private:
    void walkOnce(int walk) {
        KeyboardWorld world;
        // With the page transitions a user sees: the change from one page to the next is where a screen reader
        // reads the new page while it is still laying out.
        Animations::setEnabled(true);
        // The client joins the accessibility bus once it shows a window.
        world.open<DesktopSplashScreen>(DesktopRoutes::splash());
        ScreenReader reader;
        if (!reader.start(ScreenReader::Mode::load))
            QFAIL(qPrintable(QStringLiteral("the screen reader could not read this process: ") + reader.why()));

        // The consent comes over the splash; its first Tab lands on a control a user can see.
        QVERIFY(world.waitFor([&] { return !world.navigator->dialogs().isEmpty(); }));
        QVERIFY(world.waitFor([&] { return world.focused() != nullptr; }));
        STEP(world.press(Qt::Key_Tab));
        QWidget* first = world.focused();
        QVERIFY(first && first->isVisible() && !first->objectName().isEmpty() &&
                !qobject_cast<QAbstractScrollArea*>(first) && !qobject_cast<ModalDialog*>(first));
        STEP(world.tabTo(QStringLiteral("consentCheckbox")));
        STEP(world.press(Qt::Key_Space));
        STEP(world.tabTo(QStringLiteral("consentAgree")));
        STEP(world.press(Qt::Key_Return));
        STEP(world.expectTop(QStringLiteral("loginScreen")));

        // Register.
        STEP(world.tabTo(QStringLiteral("signUp")));
        STEP(world.press(Qt::Key_Return));
        STEP(world.expectTop(QStringLiteral("registerScreen")));
        const QString userName = QStringLiteral("walker%1").arg(walk);
        const std::pair<const char*, QString> fields[] = {{"firstName", QStringLiteral("Robin")},
                                                          {"displayName", QStringLiteral("Robin")},
                                                          {"email", userName + QStringLiteral("@example.com")},
                                                          {"userName", userName},
                                                          {"userNameAgain", userName},
                                                          {"password", QStringLiteral("password123")},
                                                          {"passwordAgain", QStringLiteral("password123")}};
        for (const auto& [field, text] : fields) {
            STEP(world.tabTo(QString::fromLatin1(field)));
            STEP(world.typeText(text));
        }
        STEP(world.tabTo(QStringLiteral("acknowledge")));
        STEP(world.press(Qt::Key_Space));
        STEP(world.tabTo(QStringLiteral("createAccountButton")));
        STEP(world.press(Qt::Key_Return));

        // The change to the PIN page is where a screen reader used to bring the client down.
        STEP(world.expectTop(QStringLiteral("pinSetupScreen")));
        STEP(world.setUpPinByKeyboard(appPin));
        STEP(world.expectTop(QStringLiteral("duressPinSetupScreen")));
        STEP(world.setUpPinByKeyboard(duressPin));

        STEP(world.expectTop(QStringLiteral("recoveryPhraseScreen")));
        STEP(world.tabTo(QStringLiteral("copyPhraseButton")));
        STEP(world.press(Qt::Key_Return));
        STEP(world.tabTo(QStringLiteral("continueButton")));
        STEP(world.press(Qt::Key_Return));

        // The two-factor code is worked out from the key the page shows, as an authenticator app would.
        STEP(world.expectTop(QStringLiteral("setup2faScreen")));
        QVERIFY(world.waitFor([&] { return world.focused() && world.focused()->objectName() == "codeField"; }));
        const QString secret = world.top()->findChild<QLabel*>(QStringLiteral("secretKey"))->text().remove(' ');
        STEP(world.typeText(demo::totp::codeAt(*demo::totp::base32Decode(secret), world.backend.service().now())));
        STEP(world.expectTop(QStringLiteral("desktopMainScreen")));

        // Pick a server in the panel: the search field, Down into the list, Enter on a server, which connects.
        ConnectionController& connection = world.home().connection();
        QVERIFY(world.waitFor([&] { return !connection.servers().empty(); }));
        STEP(world.pickServerInPanel(1));
        const std::optional<Server> firstServer = connection.selectedServer();
        QVERIFY(firstServer);
        STEP(world.expect([&] { return connection.vpnState() == VpnStage::Connected; }, "connected"));

        // The power button: its name says what pressing it does now.
        STEP(world.tabTo(QStringLiteral("powerButton")));
        QCOMPARE(world.focused()->accessibleName(), QStringLiteral("Disconnect"));
        STEP(world.press(Qt::Key_Return));
        STEP(world.expect([&] { return connection.vpnState() == VpnStage::Disconnected; }, "disconnected"));
        QCOMPARE(world.focused()->accessibleName(), QStringLiteral("Connect"));
        STEP(world.press(Qt::Key_Return));
        STEP(world.expect([&] { return connection.vpnState() == VpnStage::Connected; }, "connected again"));

        // Switch to another server the same way; the tunnel follows.
        STEP(world.pickServerInPanel(3));
        STEP(world.expect(
            [&] {
                return connection.selectedServer() && connection.selectedServer()->id != firstServer->id &&
                       connection.vpnState() == VpnStage::Connected;
            },
            "connected to another server"));

        // Sign out from the account page. Enter on the confirmation is the safe choice, Escape cancels too.
        STEP(world.tabTo(QStringLiteral("navEntry_Account")));
        STEP(world.press(Qt::Key_Return));
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            STEP(world.tabTo(QStringLiteral("signOutEntry")));
            STEP(world.press(Qt::Key_Return));
            QVERIFY(world.waitFor([&] { return !world.navigator->dialogs().isEmpty(); }));
            STEP(world.press(key));
            QVERIFY(world.waitFor([&] { return world.navigator->dialogs().isEmpty(); }));
            QVERIFY(!world.preferences().readText(PrefKey::bearerToken).isEmpty());
        }
        STEP(world.tabTo(QStringLiteral("signOutEntry")));
        STEP(world.press(Qt::Key_Return));
        QVERIFY(world.waitFor([&] { return !world.navigator->dialogs().isEmpty(); }));
        STEP(world.tabTo(QStringLiteral("dialogButton_true")));
        STEP(world.press(Qt::Key_Return));
        STEP(world.expectTop(QStringLiteral("loginScreen")));
        QVERIFY(world.preferences().readText(PrefKey::bearerToken).isEmpty());
        reader.stop();
    }
};

QTEST_MAIN(TestKeyboardWalk)
#include "keyboard_walk.moc"
