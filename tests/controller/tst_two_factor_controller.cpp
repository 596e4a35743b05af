// Two-factor setup and switch, and the recovery-phrase password reset, against the demo service.
#include "account_world.h"
#include "coro_test.h"

#include "controller/two_factor_controller.h"
#include "demo/totp.h"

class TestTwoFactorController : public QObject {
    Q_OBJECT

private slots:
    // The steps share one AccountWorld and must run in this order: setup yields the secret the
    // codes are computed from, verify and the toggles act on that enrolment, and the phrase grant
    // at the end is read after 2FA was switched back on.
    void setupSwitchAndPhraseReset() {
        AccountWorld world;
        // The recovery phrase handed out at sign-up is kept for the reset steps at the end.
        const QString phrase = world.signUp(QStringLiteral("olga")).recoveryPhrase;
        TwoFactorController twoFactor(*world.api);

        const auto setup = runTask(twoFactor.setup2fa());
        QVERIFY(setup && setup->succeeded());
        const QString secret = setup->value().value("secret").toString();
        // The otpauth URL must carry the very secret the codes below are computed from, or a code
        // from an app scanning it would not match.
        QVERIFY(setup->value().value("otpauth_url").toString().contains(secret));
        QCOMPARE(setup->value().value("account_name").toString(), QStringLiteral("olga@example.com"));
        // The code is computed from the decoded secret at the demo service's own current time, so
        // it falls in the step the service checks.
        const QString code = demo::totp::codeAt(*demo::totp::base32Decode(secret), world.backend.service().now());
        QString wrongCode = code;
        // Changing only the first digit makes a code that always differs: a leading '0' becomes
        // '1', anything else becomes '0', so "482913" gives "082913".
        wrongCode[0] = code[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(runTask(twoFactor.verify2fa(wrongCode)), false);
        // The right code still passes after a refused one, so a wrong attempt does not spend or
        // block the current code.
        QCOMPARE(runTask(twoFactor.verify2fa(code)), true);

        QCOMPARE(runTask(twoFactor.toggle2fa(false)), true);
        // The request body is read back so the test proves the flag was sent, not only that the
        // call reported success.
        QCOMPARE(world.lastBodyTo("api/user/2fa/toggle").value("enabled"), QJsonValue(false));
        QCOMPARE(runTask(twoFactor.toggle2fa(true)), true);
        QCOMPARE(world.lastBodyTo("api/user/2fa/toggle").value("enabled"), QJsonValue(true));

        // An empty token is stored before the phrase steps, so they run without the session used
        // above.
        world.signIn(QString());
        const auto grant = runTask(twoFactor.verifyRecoveryPhrase(QStringLiteral("olga"), phrase));
        QVERIFY(grant && grant->succeeded());
        // 2FA is on again after the second toggle, so the grant says a code is needed besides the
        // phrase.
        QCOMPARE(grant->value().value("requires_2fa"), QJsonValue(true));
        const QString resetToken = grant->value().value("reset_token").toString();

        // Without a code the reset is refused while 2FA is on.
        QCOMPARE(runTask(twoFactor.resetPasswordWithPhrase(QStringLiteral("brandnew123"), QStringLiteral("brandnew123"),
                                                           resetToken, QString(), QStringLiteral("olga"))),
                 false);
        // An empty code is left out of the body rather than sent as an empty field.
        QVERIFY(!world.lastBodyTo("api/password/reset-with-phrase").contains("totp_code"));
        // A code is taken once: the reset needs a newer one than verify used.
        const QString nextCode = demo::totp::codeAt(*demo::totp::base32Decode(secret),
                                                    world.backend.service().now().addSecs(demo::totp::kStepSeconds));
        QCOMPARE(runTask(twoFactor.resetPasswordWithPhrase(QStringLiteral("brandnew123"), QStringLiteral("brandnew123"),
                                                           resetToken, nextCode, QStringLiteral("olga"))),
                 true);
        QCOMPARE(world.lastBodyTo("api/password/reset-with-phrase").value("totp_code").toString(), nextCode);
        // Signing in straight against the backend with the new password shows the reset really
        // changed it.
        QCOMPARE(world.backend.call("POST", "api/login", {{"username", "olga"}, {"password", "brandnew123"}}).status,
                 200);
    }

    // Two rows are outright refusals with a server message and two are 200 answers whose data is
    // not an object; all four must end as failures.
    void refusalsCarryTheirTexts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("answer");
        QTest::newRow("setup refused") << "api/user/2fa/setup" << 422 << QJsonObject{{"message", "No."}};
        QTest::newRow("setup data not an object")
            << "api/user/2fa/setup" << 200 << QJsonObject{{"status", "success"}, {"data", "secret"}};
        QTest::newRow("phrase refused") << "api/password/verify-phrase" << 422 << QJsonObject{{"message", "No."}};
        QTest::newRow("phrase data not an object")
            << "api/password/verify-phrase" << 200 << QJsonObject{{"status", "success"}, {"data", QJsonArray{"t"}}};
    }
    void refusalsCarryTheirTexts() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QJsonObject, answer);
        AccountWorld world;
        world.signIn(QStringLiteral("token"));
        world.answerWith(path, status, answer);
        TwoFactorController twoFactor(*world.api);

        // Paths containing "2fa" drive setup2fa; the others drive verifyRecoveryPhrase.
        const bool setup = path.contains(QLatin1String("2fa"));
        const auto result =
            runTask(setup ? twoFactor.setup2fa()
                          : twoFactor.verifyRecoveryPhrase(QStringLiteral("pat"), QStringLiteral("PHRASE")));

        QVERIFY(result && !result->succeeded());
        // The error is the controller's fixed text for each call, not the server's "No.", so the
        // UI shows its own wording.
        QCOMPARE(result->error(),
                 setup ? TwoFactorController::twoFactorSetupFailed : TwoFactorController::invalidRecoveryPhrase);
    }
};

QTEST_GUILESS_MAIN(TestTwoFactorController)
#include "tst_two_factor_controller.moc"
