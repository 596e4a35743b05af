// Sign-in, registration and password change against the demo service.
#include "account_world.h"
#include "coro_test.h"

#include "controller/auth_controller.h"
#include "controller/device_id.h"

#include <QSignalSpy>

class TestAuthController : public QObject {
    Q_OBJECT

private slots:
    void signInStoresTheTokenAndSendsTheDeviceId() {
        AccountWorld world;
        world.signUp(QStringLiteral("alice"));
        // Starts from an empty stored token: login must overwrite it, so the comparisons on the
        // stored and the API token below can only pass through login itself.
        world.signIn(QString());
        AuthController auth(*world.api, world.preferences, world.device);
        // Over one login the spy expects exactly two changes: busy is set, then cleared. That
        // count and the false isLoading() at the end are both checked.
        QSignalSpy busy(&auth, &AuthController::isLoadingChanged);

        // runTask drives the login coroutine to its end and yields an optional. Each test checks
        // that the optional is present before reading it.
        const auto result = runTask(auth.login(QStringLiteral("alice"), QStringLiteral("password123")));

        QVERIFY(result && result->succeeded);
        // The result's message carries the service's whole JSON answer as text. The token is read
        // from it under data.access_token, the same place login takes it from.
        const QJsonObject answer = QJsonDocument::fromJson(result->message->toUtf8()).object();
        const QString token = answer.value("data").toObject().value("access_token").toString();
        QVERIFY(!token.isEmpty());
        QCOMPARE(world.preferences.textValue(PrefKey::bearerToken), token);
        QCOMPARE(world.api->currentToken(), token);
        // The device id the controller was built with must reach the service in the login request
        // body.
        QCOMPARE(world.lastBodyTo("api/login").value("device_id").toString(), *world.device.id);
        QCOMPARE(busy.count(), 2);
        QVERIFY(!auth.isLoading());
    }

    // In every row the login reports success. The rows differ only in what the answer lets the
    // controller store over the token "earlier" that is set up first.
    void signInAnswerDecidesTheStoredToken_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("storedToken");
        // A missing access_token still writes. The earlier token is replaced by empty text, not
        // kept.
        QTest::newRow("token missing: the empty text")
            << QJsonObject{{"status", "success"}, {"data", QJsonObject{{"token_type", "Bearer"}}}} << QString();
        // A status that is a boolean rather than the text "success" does not stop the token from
        // being read.
        QTest::newRow("odd status type: token still read")
            << QJsonObject{{"status", true}, {"data", QJsonObject{{"access_token", "fresh"}}}}
            << QStringLiteral("fresh");
        // When data is an array rather than an object, nothing is written, and the token stored
        // beforehand survives.
        QTest::newRow("unreadable data: nothing saved")
            << QJsonObject{{"status", true}, {"data", QJsonArray{1}}} << QStringLiteral("earlier");
    }
    void signInAnswerDecidesTheStoredToken() {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, storedToken);
        AccountWorld world;
        world.signIn(QStringLiteral("earlier"));
        // answerWith makes the service answer api/login with status 200 and this exact body
        // instead of its own reply.
        world.answerWith(QStringLiteral("api/login"), 200, answer);
        AuthController auth(*world.api, world.preferences, world.device);

        const auto result = runTask(auth.login(QStringLiteral("bob"), QStringLiteral("whatever1")));

        QVERIFY(result && result->succeeded);
        QCOMPARE(world.preferences.textValue(PrefKey::bearerToken), storedToken);
    }

    void refusedSignInKeepsTheStoredToken() {
        AccountWorld world;
        world.signUp(QStringLiteral("carol"));
        // signUp leaves a token stored. It is captured so the test can prove that a refused login
        // leaves it untouched.
        const QString token = world.preferences.readText(PrefKey::bearerToken);
        AuthController auth(*world.api, world.preferences, world.device);

        const auto result = runTask(auth.login(QStringLiteral("carol"), QStringLiteral("wrong-password")));

        QVERIFY(result);
        // A refusal comes back as a readable result, not an absent one. It carries the service's
        // text and the 401 status.
        QCOMPARE(*result, (ResponseModel{false, QStringLiteral("Invalid username or password"), 401, {}}));
        QCOMPARE(world.preferences.textValue(PrefKey::bearerToken), token);
        QVERIFY(!auth.isLoading());
    }

    void registrationSendsOptionalKeysOnlyWhenGiven() {
        AccountWorld world;
        AuthController auth(*world.api, world.preferences, world.device);
        RegistrationForm form{QString(),
                              QStringLiteral("dave@example.com"),
                              QStringLiteral("password123"),
                              QString(),
                              QStringLiteral("Dave"),
                              QStringLiteral("David"),
                              QString(),
                              QStringLiteral("dave")};

        const auto created = runTask(auth.registration(form));

        // Two levels of success: the outer outcome says the answer was read, and the inner
        // ResponseModel says whether the service accepted the account.
        QVERIFY(created && created->succeeded() && created->value().succeeded);
        QStringList keys = world.lastBodyTo("api/user_registration").keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"device_id", "display_name", "email", "first_name", "password", "username"}));
        // An accepted registration stores a bearer token, just as a login does.
        QVERIFY(!world.preferences.readText(PrefKey::bearerToken).isEmpty());

        // Sending the same form twice hits the duplicate check. The 409 conflict is still a
        // readable answer, so the outer outcome succeeds while the inner one is refused.
        const auto again = runTask(auth.registration(form));

        QVERIFY(again && again->succeeded());
        QCOMPARE(again->value(),
                 (ResponseModel{false, QStringLiteral("The username or email has already been taken."), 409, {}}));
    }

    // An empty email is left out and accepted. A filled one must pass the address check, or the
    // service refuses it.
    void registrationEmailIsOptionalButAGivenOneIsChecked_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("an address") << QStringLiteral("erin@example.com") << true;
        QTest::newRow("not an address") << QStringLiteral("erin.example.com") << false;
    }

    void registrationEmailIsOptionalButAGivenOneIsChecked() {
        QFETCH(QString, email);
        QFETCH(bool, accepted);
        AccountWorld world;
        AuthController auth(*world.api, world.preferences, world.device);
        RegistrationForm form{QString(), email,     QStringLiteral("password123"), QString(), QStringLiteral("Erin"),
                              QString(), QString(), QStringLiteral("erin")};
        const auto created = runTask(auth.registration(form));
        QVERIFY(created && created->succeeded());
        QCOMPARE(created->value().succeeded, accepted);
        // A refusal names the field it is about, for the page to show the complaint beside it.
        const QMap<QString, QString> expected =
            accepted ? QMap<QString, QString>()
                     : QMap<QString, QString>{
                           {QStringLiteral("email"), QStringLiteral("The email must be a valid email address.")}};
        QCOMPARE(created->value().fieldErrors, expected);
    }

    // The body has a numeric status and no data, so it cannot be read as a registration answer.
    void unreadableRegistrationAnswerFailsAndStaysBusy() {
        AccountWorld world;
        world.answerWith(QStringLiteral("api/user_registration"), 200, {{"status", 1}});
        AuthController auth(*world.api, world.preferences, world.device);

        const auto result = runTask(auth.registration(RegistrationForm{}));

        QVERIFY(result && !result->succeeded());
        // On this failing path the busy flag stays set, and no token is written. The caller has to
        // call updateError to clear it, as the next lines show.
        QVERIFY(auth.isLoading());
        QVERIFY(!world.preferences.contains(PrefKey::bearerToken));
        auth.updateError();
        QVERIFY(!auth.isLoading());
    }

    // A wrong current password and a correct one both come back as readable answers with no status
    // code. Only the succeeded flag and the text differ.
    void passwordChange() {
        AccountWorld world;
        world.signUp(QStringLiteral("erin"));
        AuthController auth(*world.api, world.preferences, world.device);

        const auto refused = runTask(auth.changePasswordWithOld(
            QStringLiteral("not-it-at-all"), QStringLiteral("newpassword1"), QStringLiteral("newpassword1")));
        QVERIFY(refused && refused->succeeded());
        QCOMPARE(refused->value(),
                 (ResponseModel{false, QStringLiteral("The current password is incorrect."), std::nullopt, {}}));

        const auto changed = runTask(auth.changePasswordWithOld(
            QStringLiteral("password123"), QStringLiteral("newpassword1"), QStringLiteral("newpassword1")));
        QVERIFY(changed && changed->succeeded());
        QCOMPARE(changed->value(),
                 (ResponseModel{true, QStringLiteral("Password changed successfully"), std::nullopt, {}}));
        // The busy flag is cleared again after each change attempt.
        QVERIFY(!auth.isLoading());
    }

    // The rows mark the edges of the address check. The top level must be letters only and shorter
    // than eight. The domain needs a dot. Only ASCII is allowed. Consecutive dots are refused.
    void emailTest_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "a.b-c_d@mail.example.org" << true;
        QTest::newRow("no domain dot") << "user@localhost" << false;
        QTest::newRow("top level too long") << "user@example.abcdefgh" << false;
        QTest::newRow("top level with digit") << "user@example.c0m" << false;
        QTest::newRow("non-ASCII letter") << QStringLiteral("jürgen@example.de") << false;
        // A trailing line break fails, so the check has to cover the whole text and not stop
        // before a final newline.
        QTest::newRow("trailing line break") << "user@example.com\n" << false;
        QTest::newRow("double dot") << "user..x@example.com" << false;
    }
    void emailTest() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(AuthController::isEmailValid(text), valid);
    }

    // getDeviceId keeps an empty id as empty text. Only an absent id (nullopt) shows the
    // placeholder "Loading...". A new controller is built after each change to the world's id.
    void deviceIdFallbacks() {
        AccountWorld world;
        world.device.id = QString();
        QCOMPARE(AuthController(*world.api, world.preferences, world.device).getDeviceId(), QString());
        world.device.id = std::nullopt;
        QCOMPARE(AuthController(*world.api, world.preferences, world.device).getDeviceId(),
                 QStringLiteral("Loading..."));
    }
};

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
