// The signed-in user's record: refresh, cache fall-back, sign-out and account deletion.
#include "account_controllers.h"
#include "coro_test.h"
#include "fast_pin_hasher.h"

#include <QSignalSpy>

namespace {
// The keys that sign-out must remove. darkMode and vpnDataConsentGiven are not listed, and the
// sign-out test checks that they survive.
const QList<QLatin1StringView> signOutKeys{
    PrefKey::cachedUser,        PrefKey::userName,       PrefKey::userEmail,          PrefKey::userId,
    PrefKey::loginMode,         PrefKey::userPin,        PrefKey::isPinSet,           PrefKey::isPinEnabled,
    PrefKey::duressPin,         PrefKey::isDuressPinSet, PrefKey::isDuressPinEnabled, PrefKey::pinHashLocal,
    PrefKey::duressPinHashLocal};

// The flags use mixed types: has_pin is the number 1, has_duress_pin the string "no" and
// is_pin_enabled a bool. The tests expect 1 to read as set and "no" as not set.
QJsonObject userJson(const QString& name) {
    return {{"id", 7}, {"name", name}, {"has_pin", 1}, {"has_duress_pin", "no"}, {"is_pin_enabled", true}};
}
} // namespace

class TestAccountController : public QObject {
    Q_OBJECT

private slots:
    void refreshStoresTheRecordAndItsFlags() {
        AccountWorld world;
        world.signUp(QStringLiteral("frank"));
        AccountController account(*world.api, world.preferences);
        QSignalSpy changed(&account, &AccountController::currentUserChanged);

        QVERIFY(runTask(account.getUsers()));

        QVERIFY(account.currentUser());
        QCOMPARE(account.currentUser()->displayName, QStringLiteral("frank"));
        // One refresh that changes the record emits exactly once.
        QCOMPARE(changed.count(), 1);
        // cachedUser holds the record as JSON text. Parsing it back with User::fromJson shows that
        // the cache round-trips.
        const auto cached =
            User::fromJson(QJsonDocument::fromJson(world.preferences.readText(PrefKey::cachedUser).toUtf8()).object());
        QVERIFY(cached);
        QCOMPARE(cached->displayName, QStringLiteral("frank"));
        // A fresh sign-up has no PINs, so both flags are stored as false.
        QCOMPARE(world.preferences.boolValue(PrefKey::isPinSet), false);
        QCOMPARE(world.preferences.boolValue(PrefKey::isDuressPinSet), false);

        QVERIFY(runTask(account.getUsers()));
        QCOMPARE(changed.count(), 1); // the same record again is no change
    }

    void refreshReadsTheUserWhateverTheStatusType() {
        AccountWorld world;
        world.signIn(QStringLiteral("token"));
        // "status" is the bool true here and the string "success" in the next test. The record is
        // read in both cases.
        world.answerWith(QStringLiteral("api/user"), 200, {{"status", true}, {"data", userJson("Grace")}});
        AccountController account(*world.api, world.preferences);

        QVERIFY(runTask(account.getUsers()));

        QVERIFY(account.currentUser());
        QCOMPARE(account.currentUser()->name, QStringLiteral("Grace"));
        QCOMPARE(world.preferences.boolValue(PrefKey::isPinSet), true);
        QCOMPARE(world.preferences.boolValue(PrefKey::isDuressPinSet), false);
    }

    void pinSwitchesAreSeededOnlyWhileAbsent_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("absent: taken from the record") << QJsonValue() << true;
        QTest::newRow("stored off: kept") << QJsonValue(false) << false;
    }
    void pinSwitchesAreSeededOnlyWhileAbsent() {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, expected);
        AccountWorld world;
        world.signIn(QStringLiteral("token"));
        // A null row leaves the key unwritten, so it is seeded from is_pin_enabled (true). A
        // stored false must not be overridden by the record.
        if (!stored.isNull())
            world.preferences.write(PrefKey::isPinEnabled, stored);
        world.answerWith(QStringLiteral("api/user"), 200, {{"status", "success"}, {"data", userJson("Heidi")}});
        AccountController account(*world.api, world.preferences);

        QVERIFY(runTask(account.getUsers()));

        QCOMPARE(world.preferences.boolValue(PrefKey::isPinEnabled), expected);
        // The record has no "is_duress_pin_enabled": none counts as off.
        QCOMPARE(world.preferences.boolValue(PrefKey::isDuressPinEnabled), false);
    }

    void refusedRefreshSignsOutButKeepsThePinKeys_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("401") << 401;
        QTest::newRow("405") << 405;
    }
    void refusedRefreshSignsOutButKeepsThePinKeys() {
        QFETCH(int, status);
        AccountWorld world;
        world.signIn(QStringLiteral("token"));
        // The cache is seeded so that loadUserFromCache gives a current user before the refusal.
        world.preferences.write(PrefKey::cachedUser, QString::fromUtf8(QJsonDocument(userJson("Ivan")).toJson()));
        const QString pinHash = fastPinHasher()->hash(QStringLiteral("123456"));
        world.preferences.write(PrefKey::pinHashLocal, pinHash);
        world.preferences.write(PrefKey::isPinSet, true);
        world.answerWith(QStringLiteral("api/user"), status, {{"message", "Unauthenticated."}});
        AccountController account(*world.api, world.preferences);
        account.loadUserFromCache();
        QVERIFY(account.currentUser());

        QVERIFY(runTask(account.getUsers()));

        // Both 401 and 405 end the session: the user, the cache and the token are cleared. The
        // local PIN hash and isPinSet stay.
        QVERIFY(!account.currentUser());
        QVERIFY(!world.preferences.contains(PrefKey::cachedUser));
        QCOMPARE(world.preferences.textValue(PrefKey::bearerToken), QString());
        QCOMPARE(world.preferences.textValue(PrefKey::pinHashLocal), pinHash);
        QCOMPARE(world.preferences.boolValue(PrefKey::isPinSet), true);
    }

    void lateAnswerForAnEndedSessionChangesNothing_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("status");
        QTest::newRow("signed out") << "sign-out" << 200;
        QTest::newRow("store wiped") << "wipe" << 200;
        QTest::newRow("account deleted with the duress PIN") << "duress" << 200;
        QTest::newRow("refused after signing in as someone else") << "sign-in" << 401;
    }

    void lateAnswerForAnEndedSessionChangesNothing() {
        QFETCH(QString, ending);
        QFETCH(int, status);
        AccountWorld world;
        world.signUp(QStringLiteral("mia"));
        AccountControllers client(world);
        // Setting both PINs fills PIN keys of the kind a stale answer could bring back.
        QVERIFY(runTask(client.pins.pinSet(QStringLiteral("123456"))).value_or(false));
        QVERIFY(runTask(client.pins.pinSetDuress(QStringLiteral("654321"))).value_or(false));
        // Only what the late answer could bring back is looked at below.
        world.preferences.remove(PrefKey::pinHashLocal);
        world.preferences.remove(PrefKey::duressPinHashLocal);
        // The answer is delayed 400 ms, with the row's status, and carries a record named "Stale".
        demo::Fault late =
            demo::Fault::answer(status, QJsonDocument(QJsonObject{{"data", userJson("Stale")}}).toJson());
        late.delayMs = 400;
        world.backend.service().setFault(QStringLiteral("api/user"), late);

        // startTask does not wait, so the ending below happens while the delayed answer is still
        // on its way.
        auto refresh = startTask(client.account.getUsers());
        if (ending == "sign-out") {
            client.account.logOut();
        } else if (ending == "wipe") {
            QVERIFY(world.preferences.wipe());
            client.account.setCurrentUser(std::nullopt);
        } else if (ending == "duress") {
            // value_or turns a task that produced no result into a failure, so that case cannot
            // pass.
            QVERIFY(runTask(client.account.deleteAccount(QStringLiteral("654321")))
                        .value_or(Outcome<>::failure(""))
                        .succeeded());
        } else {
            // Signing in as someone else replaces the token. The late 401 must not clear the newer
            // one.
            world.signIn(QStringLiteral("newer-token"));
        }
        // Waits up to 5 s of real time for the 400 ms answer to land.
        QTRY_VERIFY_WITH_TIMEOUT(refresh.done(), 5000);

        // In every ending there is still no user and none of the sign-out keys, so the late answer
        // restored nothing.
        QVERIFY(!client.account.currentUser());
        for (QLatin1StringView key : signOutKeys)
            QVERIFY2(!world.preferences.contains(key), key.data());
        if (ending == "sign-in")
            QCOMPARE(world.preferences.textValue(PrefKey::bearerToken), QStringLiteral("newer-token"));
    }

    void unreachableBackendFallsBackToTheCache() {
        AccountWorld world;
        world.signIn(QStringLiteral("token"));
        world.preferences.write(PrefKey::cachedUser, QString::fromUtf8(QJsonDocument(userJson("Judy")).toJson()));
        // A dropped connection, unlike a refusal, keeps the session. The cached record is used and
        // the token stays.
        world.backend.service().setFault(QStringLiteral("api/user"), demo::Fault::dropConnection());
        AccountController account(*world.api, world.preferences);

        QVERIFY(runTask(account.getUsers()));

        QVERIFY(account.currentUser());
        QCOMPARE(account.currentUser()->name, QStringLiteral("Judy"));
        QCOMPARE(world.preferences.textValue(PrefKey::bearerToken), QStringLiteral("token"));
    }

    void signOutRemovesExactlyTheAccountKeysWithoutWaiting() {
        AccountWorld world;
        const QString token = world.signUp(QStringLiteral("kim")).token;
        for (QLatin1StringView key : signOutKeys)
            world.preferences.write(key, QStringLiteral("x"));
        world.preferences.write(PrefKey::darkMode, true);
        world.preferences.write(PrefKey::vpnDataConsentGiven, true);
        // The logout call is delayed 300 ms. Everything below is checked right after logOut,
        // before that call completes.
        world.backend.service().setFault(QStringLiteral("api/logout"), demo::Fault::delay(300));
        AccountController account(*world.api, world.preferences);
        QVERIFY(runTask(account.getUsers()));

        account.logOut();

        QVERIFY(!account.currentUser());
        QCOMPARE(world.preferences.textValue(PrefKey::bearerToken), QString());
        for (QLatin1StringView key : signOutKeys)
            QVERIFY2(!world.preferences.contains(key), key.data());
        QCOMPARE(world.preferences.boolValue(PrefKey::darkMode), true);
        QCOMPARE(world.preferences.boolValue(PrefKey::vpnDataConsentGiven), true);
        // The logout call goes out with the token that was in use.
        QTRY_COMPARE(world.requestsTo("api/logout").size(), 1);
        // The header carries the token saved before sign-out cleared it from the store.
        QCOMPARE(world.requestsTo("api/logout").first().headers.value("authorization"), "Bearer " + token.toUtf8());
    }

    void deletionRefusedKeepsTheSession() {
        AccountWorld world;
        world.signUp(QStringLiteral("leo"));
        const QString token = world.preferences.readText(PrefKey::bearerToken);
        AccountControllers client(world);
        QVERIFY(runTask(client.pins.pinSet(QStringLiteral("123456"))).value_or(false));
        QVERIFY(runTask(client.pins.pinSetDuress(QStringLiteral("654321"))).value_or(false));
        QVERIFY(runTask(client.account.getUsers()));

        // A PIN that is neither the app PIN nor the duress PIN is refused with the service's 403.
        // The token and the user stay.
        const auto refused = runTask(client.account.deleteAccount(QStringLiteral("111111")));

        QVERIFY(refused && !refused->succeeded());
        QCOMPARE(refused->error(), QStringLiteral("Failed to delete account: 403"));
        QCOMPARE(world.preferences.textValue(PrefKey::bearerToken), token);
        QVERIFY(client.account.currentUser());

        // The duress PIN deletes the account, clears the token and the user, and removes the
        // account from the service.
        const auto deleted = runTask(client.account.deleteAccount(QStringLiteral("654321")));

        QVERIFY(deleted && deleted->succeeded());
        QCOMPARE(world.preferences.textValue(PrefKey::bearerToken), QString());
        QVERIFY(!client.account.currentUser());
        QVERIFY(!world.backend.service().hasAccount(QStringLiteral("leo")));
    }
};

QTEST_GUILESS_MAIN(TestAccountController)
#include "tst_account_controller.moc"
