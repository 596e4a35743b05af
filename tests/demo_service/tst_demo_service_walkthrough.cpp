// A user's whole account life against the demo service over plain HTTP: sign-up, sign-in, PIN, 2FA and the
// password reset with the recovery phrase and a one-time code.

#include "demo/totp.h"
#include "demo_service_fixture.h"

#include <QJsonArray>
#include <QTest>

// Drives the demo service in process through a fixture that sends HTTP-style calls and returns a
// status plus JSON. The service's clock is pinned with setTimeSource, so codes computed here with
// demo::totp are the ones the service expects. Two data-driven tests check the TOTP helper alone:
// known code vectors and the one-step window of matchingStep. The walkthrough then takes one
// account from registration through PIN, 2FA setup and a phrase-based password reset, each step
// using the token, phrase or secret from the step before. The last test checks that a verified
// secret is not replaced without a fresh code, and that five wrong codes end a reset grant.
class TestDemoServiceWalkthrough : public QObject {
    Q_OBJECT
private slots:
    void codesFollowRfc6238_data();
    void codesFollowRfc6238();
    void codesAreAcceptedOneStepEitherSide_data();
    void codesAreAcceptedOneStepEitherSide();
    void walkThroughAnAccount();
    void twoFactorCodesAreTakenOnceAndCannotBeGuessed();
};

// Each row pairs a Unix time in seconds with the 8-digit code expected for the 20-character key
// used below.
void TestDemoServiceWalkthrough::codesFollowRfc6238_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("code");
    // The SHA-1 vectors of RFC 6238, appendix B (8 digits).
    QTest::newRow("59") << qint64(59) << "94287082";
    QTest::newRow("1111111109") << qint64(1111111109) << "07081804";
    QTest::newRow("1111111111") << qint64(1111111111) << "14050471";
    QTest::newRow("1234567890") << qint64(1234567890) << "89005924";
    QTest::newRow("2000000000") << qint64(2000000000) << "69279037";
    // This time is past the 32-bit range of seconds, so the row only passes if codeAt carries the
    // full 64-bit time into the step counter.
    QTest::newRow("20000000000") << qint64(20000000000) << "65353130";
}

void TestDemoServiceWalkthrough::codesFollowRfc6238() {
    QFETCH(qint64, seconds);
    QFETCH(QString, code);
    // The key is the 20 ASCII digit characters themselves, not a number.
    const QByteArray key = "12345678901234567890";
    QCOMPARE(demo::totp::codeAt(key, QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), 8), code);
    // The same key through its base32 form, as an authenticator app would read it.
    const auto decoded = demo::totp::base32Decode(demo::totp::base32Encode(key).toLower());
    // The decode result is optional-like and empty on failure. Because the encoded text is
    // lowercased first, this also checks that the decoder accepts lowercase letters.
    QVERIFY(decoded);
    QCOMPARE(*decoded, key);
}

// Offsets are whole steps of kStepSeconds around a fixed time, and only the current step and one
// step on either side are expected to match.
void TestDemoServiceWalkthrough::codesAreAcceptedOneStepEitherSide_data() {
    QTest::addColumn<int>("stepOffset");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("two steps early") << -2 << false;
    QTest::newRow("one step early") << -1 << true;
    QTest::newRow("current step") << 0 << true;
    QTest::newRow("one step late") << 1 << true;
    QTest::newRow("two steps late") << 2 << false;
}

void TestDemoServiceWalkthrough::codesAreAcceptedOneStepEitherSide() {
    QFETCH(int, stepOffset);
    QFETCH(bool, accepted);
    const QByteArray key = "a secret of twenty b";
    // This time is not on a step boundary. Since whole steps are added to it, the generated code
    // still lands exactly stepOffset steps away, wherever now falls inside its step.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000015, Qt::UTC);
    const QString code = demo::totp::codeAt(key, now.addSecs(stepOffset * demo::totp::kStepSeconds));
    // matchingStep gives the step that matched, or nothing; only whether a step was found is
    // compared.
    QCOMPARE(demo::totp::matchingStep(key, code, now).has_value(), accepted);
}

void TestDemoServiceWalkthrough::walkThroughAnAccount() {
    DemoServiceFixture fixture;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // The lambda captures now by value, so the service clock stays at 1700000000 for the whole
    // walkthrough and every code it checks falls in the same step.
    fixture.service().setTimeSource([now] { return now; });

    // Sign up: a token and a 12-character recovery phrase.
    const auto registered = fixture.call("POST", "api/user_registration",
                                         {{"email", "walker@example.org"},
                                          {"password", "first-password"},
                                          {"device_id", "device-1"},
                                          {"display_name", "Walker"},
                                          {"username", "walker"}});
    QCOMPARE(registered.status, 200);
    const QJsonObject registration = registered.json().value("data").toObject();
    const QString phrase = registration.value("recovery_phrase").toString();
    // The phrase is kept for the password reset later. The registration token is only checked; the
    // sign-in token below drives every later call.
    QCOMPARE(phrase.size(), 12);
    QVERIFY(!registration.value("access_token").toString().isEmpty());
    QCOMPARE(registration.value("user").toObject().value("display_name").toString(), QString("Walker"));

    // Sign in.
    const auto loggedIn = fixture.call(
        "POST", "api/login", {{"username", "walker"}, {"password", "first-password"}, {"device_id", "device-1"}});
    QCOMPARE(loggedIn.status, 200);
    // This token authenticates each call until the password reset revokes it.
    const QString token = loggedIn.json().value("data").toObject().value("access_token").toString();
    QVERIFY(!token.isEmpty());

    // The app PIN and the duress PIN, told apart by verify.
    QCOMPARE(fixture.call("POST", "api/user/pin/set", {{"pin", "123456"}}, token).status, 200);
    QCOMPARE(fixture.call("POST", "api/user/pin/set-duress", {{"duress_pin", "654321"}}, token).status, 200);
    const auto appPin = fixture.call("POST", "api/user/pin/verify", {{"pin", "123456"}}, token);
    QCOMPARE(appPin.status, 200);
    // verify answers 200 for both PINs and reports in is_duress which one was entered.
    QCOMPARE(appPin.json().value("data").toObject().value("is_duress"), QJsonValue(false));
    const auto duressPin = fixture.call("POST", "api/user/pin/verify", {{"pin", "654321"}}, token);
    QCOMPARE(duressPin.json().value("data").toObject().value("is_duress"), QJsonValue(true));
    QCOMPARE(fixture.call("POST", "api/user/pin/change", {{"old_pin", "123456"}, {"new_pin", "112233"}}, token).status,
             200);
    // After the change the old PIN is refused with 401; the new PIN is not verified here.
    QCOMPARE(fixture.call("POST", "api/user/pin/verify", {{"pin", "123456"}}, token).status, 401);

    // 2FA: the secret and its key URI, then a code computed here from the secret.
    const auto setup = fixture.call("POST", "api/user/2fa/setup", {}, token);
    QCOMPARE(setup.status, 200);
    const QJsonObject setupData = setup.json().value("data").toObject();
    const QString secret = setupData.value("secret").toString();
    // totpSecret reads the stored secret straight from the service, so the response is checked
    // against server state and not only against itself.
    QCOMPARE(secret, fixture.service().totpSecret("walker"));
    QVERIFY(setupData.value("otpauth_url").toString().startsWith("otpauth://totp/"));
    QVERIFY(setupData.value("otpauth_url").toString().contains("secret=" + secret));
    QCOMPARE(setupData.value("account_name").toString(), QString("walker@example.org"));
    // The secret is base32 text. Decoding it gives the raw key used to compute codes locally, and
    // the key must be at least 16 bytes.
    const auto key = demo::totp::base32Decode(secret);
    QVERIFY(key && key->size() >= 16);
    const QString currentCode = demo::totp::codeAt(*key, now);
    // This yields a six-digit code that cannot equal the current one: it is 000000, or 000001 if
    // the current code happens to be 000000.
    const QString wrongCode = currentCode == "000000" ? "000001" : "000000";
    QCOMPARE(fixture.call("POST", "api/user/2fa/verify", {{"code", wrongCode}}, token).status, 422);
    // This verify consumes the code of the current step, and the reset below depends on that.
    QCOMPARE(fixture.call("POST", "api/user/2fa/verify", {{"code", currentCode}}, token).status, 200);
    const QJsonObject user = fixture.call("GET", "api/user", {}, token).json().value("data").toObject();
    QCOMPARE(user.value("has_pin"), QJsonValue(true));
    QCOMPARE(user.value("has_duress_pin"), QJsonValue(true));
    QCOMPARE(user.value("has_2fa"), QJsonValue(true));
    QCOMPARE(user.value("is_2fa_enabled"), QJsonValue(true));

    // Forgotten password: the phrase gives a reset token, and with 2FA on the reset needs a code.
    QCOMPARE(
        fixture
            .call("POST", "api/password/verify-phrase", {{"username", "walker"}, {"recovery_phrase", "WRONGPHRASE1"}})
            .status,
        422);
    // The real phrase returns a reset token. requires_2fa tells the client that the reset must
    // carry a TOTP code.
    const auto verified =
        fixture.call("POST", "api/password/verify-phrase", {{"username", "walker"}, {"recovery_phrase", phrase}});
    QCOMPARE(verified.status, 200);
    const QJsonObject grant = verified.json().value("data").toObject();
    QCOMPARE(grant.value("requires_2fa"), QJsonValue(true));
    QJsonObject reset{{"username", "walker"},
                      {"reset_token", grant.value("reset_token")},
                      {"password", "second-password"},
                      {"password_confirmation", "second-password"}};
    const auto withoutCode = fixture.call("POST", "api/password/reset-with-phrase", reset);
    QCOMPARE(withoutCode.status, 422);
    // The error data names the missing field, so the client knows a code is required and not that
    // the phrase or password was wrong.
    QVERIFY(withoutCode.json().value("data").toObject().contains("totp_code"));
    // The code of the step after the one verify used: a code already taken is refused.
    reset.insert("totp_code", demo::totp::codeAt(*key, now));
    // The same reset object is reused, and insert overwrites totp_code each time. The reset token
    // survives this refusal, since the next call succeeds with it.
    QCOMPARE(fixture.call("POST", "api/password/reset-with-phrase", reset).status, 422);
    reset.insert("totp_code", demo::totp::codeAt(*key, now.addSecs(demo::totp::kStepSeconds)));
    // The next step's code is unused and inside the one-step window around the fixed clock, as
    // codesAreAcceptedOneStepEitherSide checks.
    QCOMPARE(fixture.call("POST", "api/password/reset-with-phrase", reset).status, 200);

    // The reset ends the old session and the old password; the new one signs in.
    QCOMPARE(fixture.call("GET", "api/user", {}, token).status, 401);
    QCOMPARE(fixture
                 .call("POST", "api/login",
                       {{"username", "walker"}, {"password", "first-password"}, {"device_id", "device-1"}})
                 .status,
             401);
    QCOMPARE(fixture
                 .call("POST", "api/login",
                       {{"username", "walker"}, {"password", "second-password"}, {"device_id", "device-1"}})
                 .status,
             200);
    // A reset token is good once.
    QCOMPARE(fixture.call("POST", "api/password/reset-with-phrase", reset).status, 422);
}

void TestDemoServiceWalkthrough::twoFactorCodesAreTakenOnceAndCannotBeGuessed() {
    DemoServiceFixture fixture;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // Unlike the walkthrough, this lambda captures now by reference, so reassigning now later
    // moves the service clock as well.
    fixture.service().setTimeSource([&now] { return now; });
    const QJsonObject registration = fixture
                                         .call("POST", "api/user_registration",
                                               {{"email", "guard@example.org"},
                                                {"password", "first-password"},
                                                {"device_id", "device-1"},
                                                {"display_name", "Guard"},
                                                {"username", "guard"}})
                                         .json()
                                         .value("data")
                                         .toObject();
    const QString token = registration.value("access_token").toString();
    QCOMPARE(fixture.call("POST", "api/user/2fa/setup", {}, token).status, 200);
    const auto key = demo::totp::base32Decode(fixture.service().totpSecret("guard"));
    QVERIFY(key);
    // codeIn(n) reads now when it is called and returns the code n steps from it.
    const auto codeIn = [&](int steps) {
        return demo::totp::codeAt(*key, now.addSecs(steps * demo::totp::kStepSeconds));
    };
    QCOMPARE(fixture.call("POST", "api/user/2fa/verify", {{"code", codeIn(0)}}, token).status, 200);
    // This snapshot of the stored secret is used to prove that the refused setups below leave it
    // unchanged.
    const QString verifiedSecret = fixture.service().totpSecret("guard");

    // A bearer token alone does not replace a verified secret, nor does a code already used.
    QCOMPARE(fixture.call("POST", "api/user/2fa/setup", {}, token).status, 422);
    // A code already consumed by verify does not authorise a new secret either.
    QCOMPARE(fixture.call("POST", "api/user/2fa/setup", {{"code", codeIn(0)}}, token).status, 422);
    QCOMPARE(fixture.service().totpSecret("guard"), verifiedSecret);

    // Wrong codes end the reset grant: the right code after five of them is refused.
    const QJsonObject grant =
        fixture
            .call("POST", "api/password/verify-phrase",
                  {{"username", "guard"}, {"recovery_phrase", registration.value("recovery_phrase")}})
            .json()
            .value("data")
            .toObject();
    QJsonObject reset{{"username", "guard"},
                      {"reset_token", grant.value("reset_token")},
                      {"password", "second-password"},
                      {"password_confirmation", "second-password"}};
    // The five guesses are 000000 to 000004, each padded to six digits by arg(i, 6, 10, '0').
    for (int i = 0; i < 5; ++i) {
        reset.insert("totp_code", QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        QCOMPARE(fixture.call("POST", "api/password/reset-with-phrase", reset).status, 422);
    }
    // codeIn(1) is unused and inside the window, yet it must fail because the five wrong codes
    // ended the grant.
    reset.insert("totp_code", codeIn(1));
    const auto late = fixture.call("POST", "api/password/reset-with-phrase", reset);
    QCOMPARE(late.status, 422);
    // The error data names reset_token, which shows the refusal concerns the token and not the
    // code.
    QVERIFY(late.json().value("data").toObject().contains("reset_token"));

    // With the secret replaced on a current code, the old session still works.
    now = now.addSecs(demo::totp::kStepSeconds);
    // The fresh code lets setup replace the secret, and the call is made with the token taken at
    // registration.
    QCOMPARE(fixture.call("POST", "api/user/2fa/setup", {{"code", codeIn(0)}}, token).status, 200);
}

// Provides main() with a non-GUI application object and runs every private slot as a test.
QTEST_GUILESS_MAIN(TestDemoServiceWalkthrough)
#include "tst_demo_service_walkthrough.moc"
