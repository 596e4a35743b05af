// How the new pages are reached: the registration's last pages come on top of the duress PIN page and end in the
// main screen; the settings page opens the hop and rotation pages on top, and back returns.

#include "coro_test.h"
#include "view/shell_world.h"

#include "controller/home_controller.h"
#include "demo/totp.h"
#include "view/screens/auth/auth_routes.h"
#include "view/screens/auth/recovery_phrase_screen.h"
#include "view/screens/auth/setup_2fa_screen.h"
#include "view/screens/desktop/main_pages.h"
#include "view/screens/settings/multi_hop_screen.h"
#include "view/screens/settings/rotating_vpn_settings_screen.h"
#include "view/screens/settings/settings_routes.h"
#include "view/widgets/code_field.h"
#include "view/widgets/toggle_switch.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
// Each `RoutesWorld` calls `home()` as it is built. `waitReal` processes events in 10 ms slices
// until the condition holds or the limit passes. It returns a final evaluation of the condition,
// so a condition that turned true at the last moment still passes.
struct RoutesWorld : ShellWorld {
    RoutesWorld() { home(); }
    bool waitReal(const std::function<bool()>& condition, int limitMs = 5000) {
        QDeadlineTimer deadline(limitMs);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }
    QWidget* top() { return navigator->top(); }
};
} // namespace

class TestRegistrationAndSettingsRoutes : public QObject {
    Q_OBJECT
private slots:
    void registrationEndsInTheMainScreen() {
        RoutesWorld world;
        world.show();
        // The user is registered directly against the backend. The access token is stored as the
        // bearer token, and the client's header is updated before any page calls the API.
        const QJsonObject registered = world.backend
                                           .call("POST", "api/user_registration",
                                                 {{"username", "carol"},
                                                  {"email", "carol@example.com"},
                                                  {"display_name", "carol"},
                                                  {"password", "password123"},
                                                  {"device_id", "test-machine-id"}})
                                           .json()
                                           .value("data")
                                           .toObject();
        world.preferences().write(PrefKey::bearerToken, registered.value("access_token").toString());
        world.context.apiClient->updateHeader(true);
        // `duressPage` is made the only page so that the test can check it is removed once the
        // registration continues.
        auto* duressPage = new QWidget;
        world.navigator->replaceAll(duressPage);

        AuthRoutes::continueRegistrationAfterDuressPin(*world.navigator,
                                                       registered.value("recovery_phrase").toString());
        auto* recovery = qobject_cast<RecoveryPhraseScreen*>(world.top());
        QVERIFY(recovery);
        // The duress page did its work: it is gone, so nothing can send it again.
        QVERIFY(world.waitReal([&] { return !world.navigator->pages().contains(duressPage); }));
        // A depth of 1 shows that the phrase page replaced the stack rather than being pushed onto
        // it.
        QCOMPARE(world.navigator->depth(), 1);
        recovery->findChild<QAbstractButton*>("copyPhraseButton")->click();
        // The phrase must be copied before Continue; Continue then pushes the two-factor setup
        // page on top, giving a depth of 2.
        recovery->findChild<QAbstractButton*>("continueButton")->click();
        QVERIFY(qobject_cast<Setup2FAScreen*>(world.top()));
        QCOMPARE(world.navigator->depth(), 2);

        // Back returns to the phrase, with the app lock allowed again.
        world.top()->findChild<QToolButton*>("backButton")->click();
        QCOMPARE(world.top(), recovery);
        // `skipPinCheck` is polled because it may be cleared after the back navigation returns.
        QVERIFY(world.waitReal([&] { return !world.preferences().readBool(PrefKey::skipPinCheck); }));

        recovery->findChild<QAbstractButton*>("continueButton")->click();
        auto* setup = qobject_cast<Setup2FAScreen*>(world.top());
        QVERIFY(setup);
        auto* secret = setup->findChild<QLabel*>("secretKey");
        QVERIFY(world.waitReal([&] { return !secret->text().isEmpty(); }));
        // The code is derived from the secret shown on the page, at the demo service's clock.
        // Typing it completes setup, which leaves the main screen as the only page with
        // `skipPinCheck` off.
        const QString code =
            demo::totp::codeAt(*demo::totp::base32Decode(secret->text()), world.backend.service().now());
        auto* field = setup->findChild<CodeField*>("codeField");
        field->setFocus();
        QTest::keyClicks(field, code);
        QVERIFY(world.waitReal([&] { return world.top() && world.top()->objectName() == "desktopMainScreen"; }));
        QCOMPARE(world.navigator->depth(), 1);
        QVERIFY(!world.preferences().readBool(PrefKey::skipPinCheck));
    }

    // The phrase's Back leaves the registration for the sign-in page below it, which the user left by "Sign Up":
    // typing goes into its first field at once.
    void backFromThePhraseLandsInTheSignInPagesFirstField() {
        RoutesWorld world;
        world.show();
        world.window.activateWindow();
        QWidget* login = AuthRoutes::login();
        world.navigator->replaceAll(login);
        // Focus is put on "Sign Up" to mirror how the user left the sign-in page.
        login->findChild<QWidget*>("signUp")->setFocus();
        // `duressPage` is a line edit that takes focus, so focus starts on a page that is about to
        // be removed.
        auto* duressPage = new QLineEdit;
        world.navigator->push(duressPage);
        duressPage->setFocus();
        AuthRoutes::continueRegistrationAfterDuressPin(*world.navigator, QStringLiteral("abcd efgh ijkl"));
        QVERIFY(world.waitReal([&] { return !world.navigator->pages().contains(duressPage); }));
        QVERIFY(qobject_cast<RecoveryPhraseScreen*>(world.top()));
        // Escape goes to whichever widget has focus and acts as Back on the phrase page.
        QTest::keyClick(world.window.focusWidget(), Qt::Key_Escape);
        QVERIFY(world.waitReal([&] { return world.top() == login; }));
        QCOMPARE(world.window.focusWidget(), login->findChild<QWidget*>("userName"));
    }

    void settingsOpenTheirPagesOnTop_data() {
        QTest::addColumn<QString>("feature");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("pageName");
        // Each row names the feature's switch prefix, its entry row prefix and the `objectName` of
        // the page that the entry opens.
        QTest::newRow("hops") << "multiHop"
                              << "selectHops"
                              << "multiHopScreen";
        QTest::newRow("rotation") << "rotatingVpn"
                                  << "rotationInterval"
                                  << "rotationScreen";
    }
    void settingsOpenTheirPagesOnTop() {
        QFETCH(QString, feature);
        QFETCH(QString, entry);
        QFETCH(QString, pageName);
        RoutesWorld world;
        world.show();
        QWidget* settings = SettingsRoutes::mainPage({});
        world.navigator->replaceAll(settings);
        // The switch is turned on first so that the entry row is available to click.
        settings->findChild<ToggleSwitch*>(feature + "Switch")->click();
        settings->findChild<QAbstractButton*>(entry + "Row")->click();
        QVERIFY(world.waitReal([&] { return world.top()->objectName() == pageName; }));
        // Escape on the opened page must pop back to the settings page beneath it.
        QTest::keyClick(world.top(), Qt::Key_Escape);
        QVERIFY(world.waitReal([&] { return world.top() == settings; }));
    }
};

QTEST_MAIN(TestRegistrationAndSettingsRoutes)
#include "tst_registration_and_settings_routes.moc"
