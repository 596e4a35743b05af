// The registration's last pages: the recovery phrase (copy or save before going on) and the two-factor setup
// (QR code, secret, six-digit code), ending in the main window with 2FA enabled on the demo service.

#include "controller/connection/connection_world.h"
#include "coro_test.h"
#include "fake_platform.h"

#include "controller/app_lock_pause.h"
#include "controller/recovery_phrase_saver.h"
#include "controller/two_factor_controller.h"
#include "demo/totp.h"
#include "view/transition/animation_policy.h"
#include "platform/clipboard_guard.h"
#include "view/screens/auth/recovery_phrase_screen.h"
#include "view/screens/auth/setup_2fa_screen.h"
#include "view/widgets/code_field.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/qr_code_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QAbstractButton>

namespace {
// Fixture for the recovery and 2FA pages, built on ConnectionWorld. The clipboard guard runs on
// the shared test clock, and the 2FA controller uses the world's api. The pages' continue and done
// callbacks only bump the two counters, so tests check navigation by reading those counters.
struct RegistrationWorld : ConnectionWorld {
    ClipboardGuard clipboard{clock};
    TwoFactorController twoFactor{*api};
    ScriptedFilePicker picker;
    FixedEnvironment environment;
    QTemporaryDir documents;
    int mainWindowOpened = 0;
    int twoFactorOpened = 0;

    // Animations are turned off and the documents path is pointed at the temporary directory
    // before any page is built. This way the recovery saver writes only inside that directory.
    RegistrationWorld() {
        Animations::setEnabled(false);
        environment.documents = documents.path();
        signIn();
        start();
    }

    // Each call builds a fresh page. AppLockPause over the shared preferences sets skipPinCheck
    // for as long as the page lives, and the tests read that flag. The page is resized and shown
    // so that isVisible checks on its children mean something.
    std::unique_ptr<RecoveryPhraseScreen> recoveryPage(const QString& phrase) {
        auto page =
            std::make_unique<RecoveryPhraseScreen>(phrase, RecoveryPhraseSaver(environment, picker, clipboard),
                                                   clipboard, AppLockPause(preferences), [this] { ++twoFactorOpened; });
        page->resize(560, 720);
        page->show();
        return page;
    }
    // The user list is passed as a lambda, so it is read from the account when the page asks for
    // it, not when the page is built. A finished setup bumps mainWindowOpened.
    std::unique_ptr<Setup2FAScreen> twoFactorPage() {
        auto page = std::make_unique<Setup2FAScreen>(
            twoFactor, [this] { return account->getUsers(); }, clipboard, AppLockPause(preferences),
            [this] { ++mainWindowOpened; });
        page->resize(560, 720);
        page->show();
        return page;
    }
    // Bearer token stored in preferences, passed to direct backend calls that must act as the
    // signed-in user.
    QString token() { return preferences.readText(PrefKey::bearerToken); }
    // Counts recorded backend requests whose target matches exactly. For example, one wrong verify
    // attempt followed by a retried one counts 2.
    int requestsTo(const QString& target) {
        int count = 0;
        for (const demo::RecordedRequest& request : backend.service().requests())
            count += request.target == target ? 1 : 0;
        return count;
    }
    // Builds a TOTP code from alice's base32 secret at the service's own clock, so the code
    // matches what the service accepts now.
    QString currentCode() {
        return demo::totp::codeAt(*demo::totp::base32Decode(backend.service().totpSecret("alice")),
                                  backend.service().now());
    }
};

// Joins title and message as "title / message", or gives an empty string when no snack bar is up,
// so one compare checks both parts.
QString snackBarOf(QWidget* page) {
    SnackBar* bar = SnackBar::current(page);
    return bar ? bar->title() + " / " + bar->message() : QString();
}
} // namespace

class TestRecoveryAndTwoFactor : public QObject {
    Q_OBJECT
private slots:
    // Each row gives an action on the recovery page and the text expected on the clipboard
    // afterwards. Copy leaves the bare phrase. A chosen or cancelled save leaves the clipboard
    // empty. With no dialog, a labelled phrase lands on the clipboard.
    void continueOnlyAfterCopyOrSave_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("copy") << "copy"
                              << "K7P2QX9M4TZA";
        QTest::newRow("saved to a file") << "save chosen"
                                         << "";
        QTest::newRow("dialog cancelled") << "save cancelled"
                                          << "";
        QTest::newRow("no dialog") << "save unavailable"
                                   << "KorvaneVPN Recovery Phrase: K7P2QX9M4TZA";
    }
    void continueOnlyAfterCopyOrSave() {
        QFETCH(QString, action);
        QFETCH(QString, clipboard);
        RegistrationWorld world;
        // Clearing first means text left by an earlier row cannot satisfy the final clipboard
        // compare.
        QGuiApplication::clipboard()->clear();
        auto page = world.recoveryPage("K7P2QX9M4TZA");
        // The app-lock pause is active as soon as the page exists, before the user does anything.
        QVERIFY(world.preferences.readBool(PrefKey::skipPinCheck));
        auto* next = page->findChild<QAbstractButton*>("continueButton");
        QVERIFY(!next->isEnabled());
        QCOMPARE(next->text(), QStringLiteral("Copy phrase first to continue"));
        // Clicking the disabled button must not reach the continue callback.
        next->click();
        QCOMPARE(world.twoFactorOpened, 0);

        if (action == "copy") {
            page->findChild<QAbstractButton*>("copyPhraseButton")->click();
            QCOMPARE(snackBarOf(page.get()), QStringLiteral("Copied / Recovery phrase copied to clipboard."));
            QCOMPARE(page->findChild<QAbstractButton*>("copyPhraseButton")->text(), QStringLiteral("Copied!"));
        } else {
            const QString path = QDir(world.documents.path()).filePath("recovery_phrase.txt");
            // The "save unavailable" row queues no answer, so the picker has nothing to offer.
            if (action == "save chosen")
                world.picker.answers.enqueue({SaveLocation::Kind::chosen, path});
            if (action == "save cancelled")
                world.picker.answers.enqueue({SaveLocation::Kind::cancelled, {}});
            page->findChild<QAbstractButton*>("savePhraseButton")->click();
            // Saving completes later, so this polls in real time until the page counts the phrase
            // as handled. A cancelled dialog counts too, since continue ends up enabled on every
            // row.
            QVERIFY(world.waitReal([&] { return page->copied(); }));
            QCOMPARE(QFile::exists(path), action == "save chosen");
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QVERIFY(next->isEnabled());
        QCOMPARE(next->text(), QStringLiteral("Continue to 2FA Setup"));
        next->click();
        QCOMPARE(world.twoFactorOpened, 1);
        // Cleared again so the phrase does not outlive this row.
        QGuiApplication::clipboard()->clear();
    }

    void setupAnswers_data() {
        // Only "500" selects a failed answer. Any other non-empty value is served as the body of a
        // 200 answer.
        QTest::addColumn<QByteArray>("fault"); // body of a 200 answer; empty for the real one; "500" for a failure
        QTest::addColumn<bool>("qrShown");
        QTest::addColumn<QString>("secret");
        QTest::newRow("real") << QByteArray() << true << "<from service>";
        QTest::newRow("no key uri") << QByteArray(R"({"data":{"secret":"JBSWY3DPEHPK3PXP","account_name":"alice"}})")
                                    << false << "JBSWY3DPEHPK3PXP";
        QTest::newRow("failure, then retry") << QByteArray("500") << true << "<from service>";
    }
    // The fault is installed before the page is built, because the setup request goes out as soon
    // as the page starts.
    void setupAnswers() {
        QFETCH(QByteArray, fault);
        QFETCH(bool, qrShown);
        QFETCH(QString, secret);
        RegistrationWorld world;
        if (fault == "500")
            world.backend.service().setFault("api/user/2fa/setup", demo::Fault::answer(500));
        else if (!fault.isEmpty())
            world.backend.service().setFault("api/user/2fa/setup", demo::Fault::answer(200, fault));
        auto page = world.twoFactorPage();
        QVERIFY(world.preferences.readBool(PrefKey::skipPinCheck));
        auto* secretLabel = page->findChild<QLabel*>("secretKey");
        if (fault == "500") {
            auto* error = page->findChild<QLabel*>("setupError");
            QVERIFY(world.waitReal([&] { return error->isVisible(); }));
            QCOMPARE(error->text(), QStringLiteral("Failed to setup 2FA. Please try again."));
            // Faults are cleared before Retry so the second setup request gets the real answer.
            world.backend.service().clearFaults();
            page->findChild<QAbstractButton*>("retryButton")->click();
        }
        QVERIFY(world.waitReal([&] { return secretLabel->isVisible() && !secretLabel->text().isEmpty(); }));
        // The placeholder is resolved only now, after the service has created alice's secret.
        if (secret == "<from service>")
            secret = world.backend.service().totpSecret("alice");
        // Shown whole, in groups of four.
        QCOMPARE(secretLabel->text().remove(QLatin1Char(' ')), secret);
        QVERIFY(secretLabel->wordWrap());
        // The first space-separated group equals the secret's first four characters. With
        // "JBSWY3DPEHPK3PXP" that is "JBSW".
        QCOMPARE(secretLabel->text().section(QLatin1Char(' '), 0, 0), secret.left(4));
        auto* qr = page->findChild<QrCodeView*>("qrCode");
        QCOMPARE(qr->isVisible(), qrShown);
        if (qrShown)
            QVERIFY(qr->text().startsWith("otpauth://totp/") && qr->text().contains(secret));
        page->findChild<QAbstractButton*>("copySecretButton")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), secret);
        QCOMPARE(snackBarOf(page.get()), QStringLiteral("Copied / Secret key copied."));
        // Moving the fake clock by the guard's clearAfter interval makes the guard empty the
        // clipboard without any real wait.
        world.clock.advance(ClipboardGuard::clearAfter);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());

        // Destroying the page must end the app-lock pause, whatever way the user leaves.
        page.reset(); // back, or any other way out
        QVERIFY(!world.preferences.readBool(PrefKey::skipPinCheck));
    }

    void codeFieldTakesSixDigitsOnceAtATime() {
        RegistrationWorld world;
        auto page = world.twoFactorPage();
        auto* code = page->findChild<CodeField*>("codeField");
        QVERIFY(world.waitReal([&] { return code->isVisible(); }));
        // A 400 ms delay on verify keeps the first attempt in flight while the second code is
        // typed.
        world.backend.service().setFault("api/user/2fa/verify", demo::Fault::delay(400));
        QApplication::setActiveWindow(page.get());
        code->setFocus();
        // Letters are dropped and input stops at six digits: "12a34567" becomes "123456", the 7 is
        // lost, and the sixth digit starts verification.
        QTest::keyClicks(code, "12a34567");
        QCOMPARE(code->text(), QStringLiteral("123456"));
        QVERIFY(page->isVerifying());
        code->clear();
        // A code typed while verification is running sends no request, so only one verify reaches
        // the service.
        QTest::keyClicks(code, "654321");
        QVERIFY(world.waitReal([&] { return !page->isVerifying(); }));
        QCOMPARE(world.requestsTo("api/user/2fa/verify"), 1);
        QCOMPARE(snackBarOf(page.get()),
                 QStringLiteral("Invalid Code / The code you entered is incorrect. Try again."));
        // After a wrong code the field is emptied for the next try, and the main window stays
        // closed.
        QCOMPARE(code->text(), QString());
        QCOMPARE(world.mainWindowOpened, 0);

        // No attempt limit: the right code still works after a wrong one.
        QTest::keyClicks(code, world.currentCode());
        QVERIFY(world.waitReal([&] { return world.mainWindowOpened == 1; }));
    }

    void registrationEndsWithTwoFactorEnabled() {
        RegistrationWorld world;
        // Bob is registered straight on the backend, skipping the register page. The answer's data
        // holds the access token and the recovery phrase.
        const QJsonObject registered = world.backend
                                           .call("POST", "api/user_registration",
                                                 {{"username", "bob"},
                                                  {"email", "bob@example.com"},
                                                  {"display_name", "bob"},
                                                  {"password", "password123"},
                                                  {"device_id", "test-machine-id"}})
                                           .json()
                                           .value("data")
                                           .toObject();
        // Stores bob's token and refreshes the api header, so the 2FA setup request goes out as
        // bob.
        world.preferences.write(PrefKey::bearerToken, registered.value("access_token").toString());
        world.api->updateHeader(true);
        auto recovery = world.recoveryPage(registered.value("recovery_phrase").toString());
        // Copying unlocks continue, and the click then reaches the 2FA callback.
        recovery->findChild<QAbstractButton*>("copyPhraseButton")->click();
        recovery->findChild<QAbstractButton*>("continueButton")->click();
        QCOMPARE(world.twoFactorOpened, 1);

        auto setup = world.twoFactorPage();
        auto* secretLabel = setup->findChild<QLabel*>("secretKey");
        QVERIFY(world.waitReal([&] { return !secretLabel->text().isEmpty(); }));
        // The test computes the code from the secret the page shows, as an authenticator app would.
        const QString code =
            demo::totp::codeAt(*demo::totp::base32Decode(secretLabel->text()), world.backend.service().now());
        QApplication::setActiveWindow(setup.get());
        auto* field = setup->findChild<CodeField*>("codeField");
        field->setFocus();
        QTest::keyClicks(field, code);
        QVERIFY(world.waitReal([&] { return world.mainWindowOpened == 1; }));
        // A finished setup also ends the app-lock pause.
        QVERIFY(!world.preferences.readBool(PrefKey::skipPinCheck));
        QCOMPARE(world.account->currentUser()->has2fa, std::optional(true));
        QCOMPARE(snackBarOf(setup.get()), QStringLiteral("2FA Enabled / 2FA has been set up successfully."));
        // Reading the user back from the backend confirms that both flags changed on the service,
        // not only in the local account.
        const QJsonObject user =
            world.backend.call("GET", "api/user", {}, world.token()).json().value("data").toObject();
        QCOMPARE(user.value("has_2fa").toBool(), true);
        QCOMPARE(user.value("is_2fa_enabled").toBool(), true);
    }
};

QTEST_MAIN(TestRecoveryAndTwoFactor)
#include "tst_recovery_and_two_factor.moc"
