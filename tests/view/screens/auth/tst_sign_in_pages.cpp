// The sign-in, create-account and password reset pages: their checks and texts, what reaches the backend, and
// where they lead.
#include "view/account_pages_world.h"

#include "view/screens/auth/auth_routes.h"
#include "view/screens/auth/login_screen.h"
#include "view/screens/auth/register_screen.h"
#include "view/screens/auth/reset_password_screen.h"
#include "view/widgets/form_field.h"
#include "view/widgets/filled_button.h"

#include <QAbstractButton>
#include <QLabel>

namespace {
// Request targets that the tests count and inspect on the demo backend.
const QString loginTarget = QStringLiteral("api/login");
const QString registrationTarget = QStringLiteral("api/user_registration");

struct SignInWorld : AccountPagesWorld {
    // Consent is recorded before any page opens. openLogin and openRegistration push pages through
    // the auth routes.
    SignInWorld() { preferences().write(PrefKey::vpnDataConsentGiven, true); }
    void openLogin() { open<LoginScreen>(AuthRoutes::login()); }
    void openRegistration() { open<RegisterScreen>(AuthRoutes::registration()); }
    // Reads the error of the FormField named field plus "Field". The "<no field>" sentinel makes a
    // missing field fail any compare, even against an empty expected error.
    QString fieldError(const QString& field) const {
        auto* formField = child<FormField>(field + QStringLiteral("Field"));
        return formField ? formField->error() : QStringLiteral("<no field>");
    }
};

// Builds a string of count 'a's for the length limit rows, where 100 passes and 101 fails.
QString repeated(int count) {
    return QString(count, QLatin1Char('a'));
}
} // namespace

class TestSignInPages : public QObject {
    Q_OBJECT
private slots:
    void signInChecks_data() {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sent");
        QTest::newRow("no user name") << ""
                                      << "secret1"
                                      << "Enter your username!" << false;
        QTest::newRow("no password") << "someone"
                                     << ""
                                     << "Enter your password!" << false;
        // Blanks pass the empty check and go out trimmed.
        QTest::newRow("blank user name") << "   "
                                         << "secret1"
                                         << "" << true;
    }
    // Enter submits. A row that fails a local check shows a "Sign In" snack and sends nothing.
    void signInChecks() {
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(bool, sent);
        SignInWorld world;
        world.openLogin();
        world.type(QStringLiteral("userName"), userName);
        world.type(QStringLiteral("password"), password);
        world.pressEnter();
        if (!sent) {
            QCOMPARE(world.snackTitle(), QStringLiteral("Sign In"));
            QCOMPARE(world.snackMessage(), message);
            QVERIFY(world.requestsTo(loginTarget).isEmpty());
            return;
        }
        // A blank user name passes the empty check, so a request goes out with the name trimmed to
        // empty. The service's refusal shows as a snack, and the page stays on the login screen.
        QTRY_COMPARE(world.requestsTo(loginTarget).size(), 1);
        QCOMPARE(world.lastBodyTo(loginTarget).value("username").toString(), QString());
        QTRY_COMPARE(world.snackTitle(), QStringLiteral("Sign In"));
        QVERIFY(!world.snackMessage().isEmpty());
        QCOMPARE(world.topName(), QStringLiteral("loginScreen"));
    }

    void aDoubleClickSignsInOnce() {
        SignInWorld world;
        world.signUp(QStringLiteral("twice"));
        // The token from signUp is cleared, so a token present afterwards can only come from this
        // sign-in.
        world.preferences().write(PrefKey::bearerToken, QString());
        world.openLogin();
        world.type(QStringLiteral("userName"), QStringLiteral("twice"));
        world.type(QStringLiteral("password"), QStringLiteral("password123"));
        auto* button = world.child<FilledButton>(QStringLiteral("signInButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        // Second click arrives while the first sign-in is in flight, and exactly one login request
        // must result.
        QTest::mouseClick(button, Qt::LeftButton);
        // A successful sign-in leads to the PIN login screen.
        QTRY_COMPARE(world.topName(), QStringLiteral("pinLoginScreen"));
        QCOMPARE(world.requestsTo(loginTarget).size(), 1);
        QVERIFY(!world.preferences().readText(PrefKey::bearerToken).isEmpty());
        QVERIFY(world.account().currentUser());
    }

    void registrationRules_data() {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("userNameAgain");
        QTest::addColumn<QString>("password");
        // What goes wrong: "field:message" under a field, "snack:message" in a snack bar, or "sent:name" with the
        // "name" the backend receives ("-" when no "last_name" must be sent).
        QTest::addColumn<QString>("outcome");
        // Name rules traced. Display name "  Kim  " is sent as "Kim". A first name " Ann " is used
        // over the display name, trimmed, with no last_name. With last name " Lee " the name
        // becomes "Ann Lee".
        QTest::newRow("display name only") << ""
                                           << ""
                                           << "  Kim  "
                                           << ""
                                           << "kim1"
                                           << "kim1"
                                           << "secret1"
                                           << "sent:Kim";
        QTest::newRow("first name only") << " Ann "
                                         << ""
                                         << "Annie"
                                         << ""
                                         << "ann1"
                                         << "ann1"
                                         << "secret1"
                                         << "sent:Ann-";
        QTest::newRow("first and last") << "Ann"
                                        << " Lee "
                                        << "Annie"
                                        << ""
                                        << "ann2"
                                        << "ann2"
                                        << "secret1"
                                        << "sent:Ann Lee";
        // 100 characters are accepted for display and user names. Each 101-character row gets its
        // own field error.
        QTest::newRow("100-character names") << ""
                                             << "" << repeated(100) << "" << repeated(100) << repeated(100) << "secret1"
                                             << "sent:" + repeated(100);
        QTest::newRow("101-character display name") << ""
                                                    << "" << repeated(101) << ""
                                                    << "bob1"
                                                    << "bob1"
                                                    << "secret1"
                                                    << "field:displayName:Display name must be 100 characters or less";
        QTest::newRow("101-character user name") << ""
                                                 << ""
                                                 << "Bob"
                                                 << "" << repeated(101) << repeated(101) << "secret1"
                                                 << "field:userName:Username must be 100 characters or less";
        // The display name is trimmed before the required check, so blanks count as empty.
        QTest::newRow("blank display name") << ""
                                            << ""
                                            << "   "
                                            << ""
                                            << "bob2"
                                            << "bob2"
                                            << "secret1"
                                            << "field:displayName:Display Name is required";
        QTest::newRow("bad email") << ""
                                   << ""
                                   << "Bob"
                                   << "bob@"
                                   << "bob3"
                                   << "bob3"
                                   << "secret1"
                                   << "field:email:Enter a valid email address";
        QTest::newRow("short password") << ""
                                        << ""
                                        << "Bob"
                                        << ""
                                        << "bob4"
                                        << "bob4"
                                        << "abc"
                                        << "field:password:Password must be at least 6 characters";
        // A user name mismatch is reported in a snack bar, not under a field.
        QTest::newRow("user names differ") << ""
                                           << ""
                                           << "Bob"
                                           << ""
                                           << "bob5"
                                           << "bob6"
                                           << "secret1"
                                           << "snack:Username does not match!";
    }
    void registrationRules() {
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        QFETCH(QString, displayName);
        QFETCH(QString, email);
        QFETCH(QString, userName);
        QFETCH(QString, userNameAgain);
        QFETCH(QString, password);
        QFETCH(QString, outcome);
        SignInWorld world;
        world.openRegistration();
        world.type(QStringLiteral("firstName"), firstName);
        world.type(QStringLiteral("lastName"), lastName);
        world.type(QStringLiteral("displayName"), displayName);
        world.type(QStringLiteral("email"), email);
        world.type(QStringLiteral("userName"), userName);
        world.type(QStringLiteral("userNameAgain"), userNameAgain);
        world.type(QStringLiteral("password"), password);
        // The password is typed into both fields, and the acknowledgment is ticked, so only the
        // row's own rule can fail.
        world.type(QStringLiteral("passwordAgain"), password);
        world.child<QAbstractButton>(QStringLiteral("acknowledge"))->click();
        world.pressEnter();

        // The outcome's first section picks the check: "sent", "field" or "snack".
        const QString kind = outcome.section(QLatin1Char(':'), 0, 0);
        if (kind == QLatin1String("sent")) {
            QTRY_COMPARE(world.requestsTo(registrationTarget).size(), 1);
            const QJsonObject body = world.lastBodyTo(registrationTarget);
            // The text after "sent:" is the expected name. For example, "sent:Ann-" becomes "Ann",
            // plus a check that last_name is absent from the body.
            QString name = outcome.section(QLatin1Char(':'), 1);
            if (name.endsWith(QLatin1Char('-'))) {
                name.chop(1);
                QVERIFY(!body.contains("last_name"));
            }
            QCOMPARE(body.value("name").toString(), name);
            QCOMPARE(body.value("username").toString(), userName);
            return;
        }
        // Every failing row must keep the request from going out.
        QVERIFY(world.requestsTo(registrationTarget).isEmpty());
        if (kind == QLatin1String("field"))
            QCOMPARE(world.fieldError(outcome.section(QLatin1Char(':'), 1, 1)), outcome.section(QLatin1Char(':'), 2));
        else
            QCOMPARE(world.snackMessage(), outcome.section(QLatin1Char(':'), 1));
    }

    void theServicesComplaintShowsUnderItsField() {
        SignInWorld world;
        world.openRegistration();
        world.type(QStringLiteral("displayName"), QStringLiteral("Al"));
        // Passes the page's own rules; the service wants at least three characters.
        world.type(QStringLiteral("userName"), QStringLiteral("al"));
        world.type(QStringLiteral("userNameAgain"), QStringLiteral("al"));
        world.type(QStringLiteral("password"), QStringLiteral("password123"));
        world.type(QStringLiteral("passwordAgain"), QStringLiteral("password123"));
        world.child<QAbstractButton>(QStringLiteral("acknowledge"))->click();
        world.pressEnter();
        // The service's message is shown under the user name field, the email field stays free of
        // errors, and the page does not move on.
        QTRY_COMPARE(world.fieldError(QStringLiteral("userName")),
                     QStringLiteral("The username must be 3 to 32 letters, digits, dots, dashes or underscores."));
        QCOMPARE(world.fieldError(QStringLiteral("email")), QString());
        QCOMPARE(world.topName(), QStringLiteral("registerScreen"));
    }

    void aTakenNameAsksToSignIn() {
        SignInWorld world;
        world.signUp(QStringLiteral("taken"));
        world.openRegistration();
        world.type(QStringLiteral("email"), QStringLiteral("taken@example.com"));
        world.type(QStringLiteral("displayName"), QStringLiteral("Taken"));
        world.type(QStringLiteral("userName"), QStringLiteral("taken"));
        world.type(QStringLiteral("userNameAgain"), QStringLiteral("taken"));
        world.type(QStringLiteral("password"), QStringLiteral("password123"));
        world.type(QStringLiteral("passwordAgain"), QStringLiteral("password123"));
        // The first Enter is stopped for the missing acknowledgment before anything is sent. After
        // ticking it, the service reports the name as taken.
        world.pressEnter();
        QCOMPARE(world.snackTitle(), QStringLiteral("Acknowledgment Required"));
        world.child<QAbstractButton>(QStringLiteral("acknowledge"))->click();
        world.pressEnter();
        QTRY_COMPARE(world.snackTitle(), QStringLiteral("Already Registered"));
        QCOMPARE(world.snackMessage(),
                 QStringLiteral("The username or email has already been taken. Please login instead."));
        QCOMPARE(world.topName(), QStringLiteral("registerScreen"));
    }

    void resetPhraseChecks_data() {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("message");
        // A blank user name counts as missing. A trailing blank gets the same message as 11
        // characters, so the phrase is trimmed before its length is checked.
        QTest::newRow("no user name") << "  "
                                      << "abcdefghijkl"
                                      << "Enter your username.";
        QTest::newRow("11 characters") << "someone"
                                       << "abcdefghijk"
                                       << "Enter your 12-character recovery phrase.";
        QTest::newRow("12 with a trailing blank") << "someone"
                                                  << "abcdefghijk "
                                                  << "Enter your 12-character recovery phrase.";
    }
    void resetPhraseChecks() {
        QFETCH(QString, userName);
        QFETCH(QString, phrase);
        QFETCH(QString, message);
        SignInWorld world;
        world.open<ResetPasswordScreen>(AuthRoutes::resetPassword());
        world.type(QStringLiteral("userName"), userName);
        // No more than 12 characters can be typed.
        world.type(QStringLiteral("recoveryPhrase"), phrase + QStringLiteral("extra"));
        // The field keeps only 12 characters. "abcdefghijk" plus "extra" becomes "abcdefghijke".
        QCOMPARE(world.child<QLineEdit>(QStringLiteral("recoveryPhrase"))->text(), (phrase + "extra").left(12));
        // Puts the row's exact phrase back, bypassing the typing limit, before the check runs.
        world.child<QLineEdit>(QStringLiteral("recoveryPhrase"))->setText(phrase);
        world.pressEnter();
        QCOMPARE(world.snackTitle(), QStringLiteral("Validation"));
        QCOMPARE(world.snackMessage(), message);
        QVERIFY(world.requestsTo(QStringLiteral("api/password/verify-phrase")).isEmpty());
    }

    void resetWalksItsStepsAndBack_data() {
        QTest::addColumn<bool>("twoFactor");
        QTest::newRow("no 2FA") << false;
        QTest::newRow("with 2FA") << true;
    }
    // Steps are numbered 0 for the phrase, 1 for the 2FA code and 2 for the new password.
    void resetWalksItsStepsAndBack() {
        QFETCH(bool, twoFactor);
        SignInWorld world;
        // The account is registered directly on the backend so the test knows its real
        // 12-character recovery phrase.
        const QString phrase = world.backend
                                   .call("POST", QStringLiteral("api/user_registration"),
                                         {{"username", "forgetful"},
                                          {"email", "forgetful@example.com"},
                                          {"display_name", "Forgetful"},
                                          {"password", "password123"},
                                          {"device_id", "test-machine-id"}})
                                   .json()
                                   .value("data")
                                   .toObject()
                                   .value("recovery_phrase")
                                   .toString();
        QCOMPARE(phrase.size(), 12);
        if (twoFactor)
            world.backend.service().setFault(
                QStringLiteral("api/password/verify-phrase"),
                demo::Fault::answer(200, R"({"status":"success","data":{"reset_token":"tok","requires_2fa":true}})"));
        auto* page = world.open<ResetPasswordScreen>(AuthRoutes::resetPassword());
        world.type(QStringLiteral("userName"), QStringLiteral("forgetful"));
        world.type(QStringLiteral("recoveryPhrase"), phrase);
        world.pressEnter();
        QTRY_COMPARE(page->step(), twoFactor ? 1 : 2);
        if (twoFactor) {
            QTest::keyClicks(world.child(QStringLiteral("codeField")), QStringLiteral("123456"));
            // The sixth digit moves the page to step 2 at once, with no wait.
            QCOMPARE(page->step(), 2);
        }
        // Back from step 2 returns to the code only when there is one.
        QTest::keyClick(world.child(QStringLiteral("newPassword")), Qt::Key_Escape);
        QCOMPARE(page->step(), twoFactor ? 1 : 0);
        if (twoFactor) {
            // The back button on the code step returns to the phrase.
            world.child<QAbstractButton>(QStringLiteral("backButton"))->click();
            QCOMPARE(page->step(), 0);
        }
        // The 2FA row ends here, so the rest of the test resets the password without a code.
        if (twoFactor)
            return;
        // Enter on step 0 verifies the phrase again and moves on to the new password.
        world.pressEnter();
        QTRY_COMPARE(page->step(), 2);
        world.type(QStringLiteral("newPassword"), QStringLiteral("newpass1"));
        world.type(QStringLiteral("confirmPassword"), QStringLiteral("newpass2"));
        world.pressEnter();
        QCOMPARE(world.snackMessage(), QStringLiteral("Passwords do not match."));
        world.child<QLineEdit>(QStringLiteral("confirmPassword"))->clear();
        world.type(QStringLiteral("confirmPassword"), QStringLiteral("newpass1"));
        // The page may be deleted when it leaves the stack, so a QPointer lets the check accept
        // either outcome.
        QPointer<ResetPasswordScreen> shown = page;
        world.pressEnter();
        QTRY_VERIFY(!shown || !shown->isOnStack());
        QCOMPARE(world.snackTitle(), QStringLiteral("Success"));
        const QJsonObject body = world.lastBodyTo(QStringLiteral("api/password/reset-with-phrase"));
        QCOMPARE(body.value("password").toString(), QStringLiteral("newpass1"));
        // Without 2FA, the reset body carries the new password and no totp_code.
        QVERIFY(!body.contains("totp_code"));
    }
};

QTEST_MAIN(TestSignInPages)
#include "tst_sign_in_pages.moc"
