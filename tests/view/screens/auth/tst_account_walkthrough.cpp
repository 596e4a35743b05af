// Whole paths through the sign-in and PIN pages against the demo service, driven by object names and the
// keyboard: a new user from the splash to the main screen, signing out and in again, and the lock after the
// window comes back.
#include "view/account_pages_world.h"

#include "app/main_window.h"
#include "app/app_lifecycle.h"
#include "view/screens/auth/auth_routes.h"
#include "view/screens/desktop/desktop_routes.h"
#include "view/screens/desktop/desktop_splash_screen.h"
#include "view/screens/pin/pin_login_screen.h"
#include "view/widgets/consent_dialog.h"
#include "platform/pin_hasher.h"

#include <QCheckBox>

namespace {
// Two distinct PINs, so each setup page and each request body can be told apart.
const QString appPin = QStringLiteral("246810");
const QString duressPin = QStringLiteral("135790");

struct WalkWorld : AccountPagesWorld {
    // Gives the named widget focus first, so the key reaches it as a user's key would; fails with
    // the name when the widget is missing.
    void key(const QString& objectName, Qt::Key key) {
        QWidget* target = child(objectName);
        QVERIFY2(target, qPrintable(objectName));
        target->setFocus();
        QTest::keyClick(target, key);
    }
    /// Types a PIN, ticks the warning with the keyboard and types it again.
    void setUpPin(const QString& pin) {
        enterPin(pin);
        key(QStringLiteral("acknowledgeBox"), Qt::Key_Space);
        enterPin(pin);
    }
    void signInByKeyboard(const QString& userName, const QString& password) {
        // Waits for the login page to focus the user name field, then checks that Tab moves focus
        // to password; Return submits the form.
        QTRY_COMPARE(QApplication::focusWidget(), child(QStringLiteral("userName")));
        QTest::keyClicks(QApplication::focusWidget(), userName);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child(QStringLiteral("password")));
        QTest::keyClicks(QApplication::focusWidget(), password);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
};
} // namespace

class TestAccountWalkthrough : public QObject {
    Q_OBJECT
private slots:
    void aNewUserRegistersThroughToTheTwoFactorSetup() {
        WalkWorld world;
        world.open<DesktopSplashScreen>(DesktopRoutes::splash());
        // Activating the window lets focus and key events reach its widgets.
        QApplication::setActiveWindow(&world.window);
        // Advances the manual clock past the splash delay instead of waiting in real time.
        world.clock->advance(DesktopSplashScreen::navigationDelay);
        QTRY_VERIFY(!world.navigator->dialogs().isEmpty());
        ModalDialog* consent = world.navigator->dialogs().last();
        QTest::keyClick(consent->findChild<QCheckBox*>(QStringLiteral("consentCheckbox")), Qt::Key_Space);
        // Return on the dialog accepts consent once Space has ticked the box.
        QTest::keyClick(consent, Qt::Key_Return);
        QTRY_COMPARE(world.topName(), QStringLiteral("loginScreen"));

        world.key(QStringLiteral("signUp"), Qt::Key_Return);
        QCOMPARE(world.topName(), QStringLiteral("registerScreen"));
        QTRY_COMPARE(QApplication::focusWidget(), world.child(QStringLiteral("firstName")));
        world.type(QStringLiteral("firstName"), QStringLiteral("Robin"));
        world.type(QStringLiteral("displayName"), QStringLiteral("Robin"));
        world.type(QStringLiteral("email"), QStringLiteral("robin@example.com"));
        world.type(QStringLiteral("userName"), QStringLiteral("robin"));
        world.type(QStringLiteral("userNameAgain"), QStringLiteral("robin"));
        world.type(QStringLiteral("password"), QStringLiteral("password123"));
        world.type(QStringLiteral("passwordAgain"), QStringLiteral("password123"));
        world.key(QStringLiteral("acknowledge"), Qt::Key_Space);
        // Return in the last password field submits the registration form.
        world.key(QStringLiteral("passwordAgain"), Qt::Key_Return);
        // A stored bearer token shows that the registration succeeded.
        QTRY_VERIFY(!world.preferences().readText(PrefKey::bearerToken).isEmpty());
        // The PIN setup follows 100 ms after the user record came back, whenever that is.
        const auto pinSetupShown = [&world] {
            // Each retry advances the clock another 100 ms, so QTRY keeps trying until the delayed
            // page appears.
            world.clock->advance(Millis(100));
            return world.topName() == QLatin1String("pinSetupScreen");
        };
        QTRY_VERIFY(pinSetupShown());
        // Exactly one user fetch happened along the way.
        QCOMPARE(world.requestsTo(QStringLiteral("api/user")).size(), 1);

        world.setUpPin(appPin);
        QTRY_COMPARE(world.topName(), QStringLiteral("duressPinSetupScreen"));
        world.setUpPin(duressPin);
        // The registration goes on with the recovery phrase, then the two-factor setup (its own tests take it to
        // the main screen with a verified code).
        QTRY_COMPARE(world.topName(), QStringLiteral("recoveryPhraseScreen"));
        world.key(QStringLiteral("copyPhraseButton"), Qt::Key_Space);
        world.key(QStringLiteral("continueButton"), Qt::Key_Space);
        QTRY_COMPARE(world.topName(), QStringLiteral("setup2faScreen"));

        const QJsonObject registration = world.lastBodyTo(QStringLiteral("api/user_registration"));
        QCOMPARE(registration.value("username").toString(), QStringLiteral("robin"));
        QCOMPARE(registration.value("name").toString(), QStringLiteral("Robin"));
        QCOMPARE(world.lastBodyTo(QStringLiteral("api/user/pin/set")).value("pin").toString(), appPin);
        QCOMPARE(world.lastBodyTo(QStringLiteral("api/user/pin/set-duress")).value("duress_pin").toString(), duressPin);
        // All four PIN flags are stored as true, and the local duress hash verifies against the
        // typed duress PIN.
        for (const QLatin1StringView flag :
             {PrefKey::isPinSet, PrefKey::isPinEnabled, PrefKey::isDuressPinSet, PrefKey::isDuressPinEnabled})
            QCOMPARE(world.preferences().boolValue(flag), std::optional<bool>(true));
        QVERIFY(makeSystemPinHasher()->verify(duressPin, world.preferences().readText(PrefKey::duressPinHashLocal)));
    }

    void aUserSignsOutAndInAgain() {
        WalkWorld world;
        world.signUp(QStringLiteral("returning"));
        const QString token = world.preferences().readText(PrefKey::bearerToken);
        // The PIN is set directly on the service so that signing in leads to the PIN gate.
        QCOMPARE(world.backend.call("POST", QStringLiteral("api/user/pin/set"), {{"pin", appPin}}, token).status, 200);
        world.preferences().write(PrefKey::vpnDataConsentGiven, true);
        // Signing out before the loop makes both rounds start from a signed-out state.
        world.account().logOut();
        for (int round = 1; round <= 2; ++round) {
            world.open<QWidget>(AuthRoutes::login());
            world.signInByKeyboard(QStringLiteral("returning"), QStringLiteral("password123"));
            QTRY_COMPARE(world.topName(), QStringLiteral("pinLoginScreen"));
            QCOMPARE(qobject_cast<PinLoginScreen*>(world.top())->mode(), PinLockMode::gate);
            world.enterPin(appPin);
            QTRY_COMPARE(world.topName(), QStringLiteral("desktopMainScreen"));
            // The login count equals the round number, so each round signed in exactly once.
            QCOMPARE(world.requestsTo(QStringLiteral("api/login")).size(), round);
            QCOMPARE(world.lastBodyTo(QStringLiteral("api/login")).value("username").toString(),
                     QStringLiteral("returning"));
            QVERIFY(world.account().currentUser());
            world.account().logOut();
            QVERIFY(world.preferences().readText(PrefKey::bearerToken).isEmpty());
        }
        // Three logouts: the one before the loop and one in each round.
        QTRY_COMPARE(world.requestsTo(QStringLiteral("api/logout")).size(), 3);
    }

    void theLockComesBackWithTheWindow() {
        WalkWorld world;
        world.signUp(QStringLiteral("away"));
        const QString token = world.preferences().readText(PrefKey::bearerToken);
        QCOMPARE(world.backend.call("POST", QStringLiteral("api/user/pin/set"), {{"pin", appPin}}, token).status, 200);
        world.preferences().write(PrefKey::isPinSet, true);
        world.preferences().write(PrefKey::isPinEnabled, true);
        world.preferences().write(PrefKey::pinHashLocal, makeSystemPinHasher()->hash(appPin));
        world.open<QWidget>(DesktopRoutes::mainScreen());
        // A main window with a callback that does nothing, for AppLifecycle to act on.
        MainWindow app([](int) {});
        AppLifecycle state(world.context, app);

        // Hidden for 2 seconds, then resumed; 300 ms later the lock page is on top in lock mode,
        // while the main screen stays first in the stack.
        state.handleLifecycle(LifecycleReport::hidden);
        world.clock->advance(Millis(2000));
        state.handleLifecycle(LifecycleReport::resumed);
        world.clock->advance(Millis(300));
        QCOMPARE(world.topName(), QStringLiteral("pinLoginScreen"));
        QCOMPARE(qobject_cast<PinLoginScreen*>(world.top())->mode(), PinLockMode::lock);
        QVERIFY(world.navigator->pages().first()->objectName() == QLatin1String("desktopMainScreen"));
        // Escape does not get around it.
        QTest::keyClick(world.child(QStringLiteral("pinField")), Qt::Key_Escape);
        QCOMPARE(world.topName(), QStringLiteral("pinLoginScreen"));

        world.enterPin(appPin);
        QTRY_COMPARE(world.topName(), QStringLiteral("desktopMainScreen"));
        // After the PIN is entered, the lifecycle no longer reports the lock as showing, and at
        // least one user fetch follows.
        QVERIFY(!state.pinLockShowing());
        QTRY_VERIFY(world.requestsTo(QStringLiteral("api/user")).size() >= 1);
    }
};

QTEST_MAIN(TestAccountWalkthrough)
#include "tst_account_walkthrough.moc"
