// Setting the PINs and recognising an entered PIN: local hashes first, the backend otherwise.
#include "account_controllers.h"
#include "coro_test.h"

#include "fast_pin_hasher.h"

#include "service/vpn_stage.h"

#include <QCryptographicHash>

namespace {
// The two PINs differ, so the outcome can show which one matched. Every verification row sets both
// before replacing their stored hashes.
const QString appPin = QStringLiteral("123456");
const QString duressPin = QStringLiteral("654321");

// Unreachable drops every connection to the verify endpoint. DataList has it answer 200 with an
// array where the data is expected. Normal leaves the fake backend as it is.
enum class Backend { Normal, Unreachable, DataList };
/// How the stored values were written: by this version, or as the plain SHA-256 of older ones.
enum class Stored { Current, LegacySha256 };

/// `key` holds a hash of `pin` in the current form, or nothing when `pin` is empty.
bool holdsCurrentHash(const AccountWorld& world, QLatin1StringView key, const QString& pin) {
    const QString stored = world.preferences.readText(key);
    // An empty pin means the key must be empty, which is how a row checks that a hash was never
    // written or was removed.
    if (pin.isEmpty())
        return stored.isEmpty();
    // verify alone would also pass a value in an outdated form. isOutdated makes the check fail
    // unless the value was rewritten in the current form.
    return fastPinHasher()->verify(pin, stored) && !fastPinHasher()->isOutdated(stored);
}
} // namespace

// The enums must be metatypes to be used as QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(Backend)
Q_DECLARE_METATYPE(Stored)

class TestPinController : public QObject {
    Q_OBJECT

private slots:
    // The order matters: a duress PIN is refused until an app PIN exists, and a change needs the
    // current app PIN.
    void settingPinsStoresTheirHashesOnlyWhenAccepted() {
        AccountWorld world;
        world.signUp(QStringLiteral("mia"));
        AccountControllers client(world);
        client.pins.usePinHasher(fastPinHasher());

        // A refused set must leave no duress hash behind.
        QCOMPARE(runTask(client.pins.pinSetDuress(duressPin)), false); // refused: no app PIN yet
        QVERIFY(!world.preferences.contains(PrefKey::duressPinHashLocal));
        QCOMPARE(runTask(client.pins.pinSet(appPin)), true);
        QVERIFY(holdsCurrentHash(world, PrefKey::pinHashLocal, appPin));
        QCOMPARE(runTask(client.pins.pinSetDuress(duressPin)), true);
        QVERIFY(holdsCurrentHash(world, PrefKey::duressPinHashLocal, duressPin));
        // 000000 is neither stored PIN, so the change is refused before anything is written.
        QCOMPARE(runTask(client.pins.pinChange(QStringLiteral("000000"), QStringLiteral("222222"))), false);
        QCOMPARE(runTask(client.pins.pinChange(appPin, QStringLiteral("222222"))), true);
        QVERIFY(holdsCurrentHash(world, PrefKey::pinHashLocal, QStringLiteral("222222")));
        // The controller stores only hashes. The isPinSet flag stays absent until a screen writes
        // it.
        QVERIFY(!world.preferences.contains(PrefKey::isPinSet)); // the screens write the flags
    }

    // Each row sets the stored hashes, the VPN stage and the backend behaviour, enters a PIN, and
    // then checks the outcome, whether the backend was asked, and both keys afterwards.
    void verification_data() {
        QTest::addColumn<QString>("storedPin");       // whose hash is in "pin_hash_local"; empty: none
        QTest::addColumn<QString>("storedDuressPin"); // likewise for "duress_pin_hash_local"
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<VpnStage>("state");
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("expected"); // "app", "duress" or the error text
        QTest::addColumn<bool>("asksBackend");
        QTest::addColumn<QString>(
            "pinAfter"); // whose hash "pin_hash_local" holds afterwards, in the current form; "kept": unchanged
        QTest::addColumn<QString>("duressPinAfter"); // likewise for "duress_pin_hash_local"

        const VpnStage off = VpnStage::Disconnected;
        const QString incorrect = PinController::incorrectPin;
        const QString wrong = QStringLiteral("999999");
        // A current hash of the app PIN matches locally, so no request is made and the unreachable
        // backend never matters.
        QTest::newRow("local hash decides while the backend is unreachable")
            << appPin << "" << Stored::Current << off << Backend::Unreachable << appPin << "app" << false << appPin
            << "";
        // Both keys hash the same PIN. Duress is checked first, so it wins, and both hashes stay
        // as they were.
        QTest::newRow("equal hashes: duress is tested first")
            << appPin << appPin << Stored::Current << off << Backend::Normal << appPin << "duress" << false << appPin
            << appPin;
        // While connected, no local match means an immediate refusal with incorrectPin and no
        // request, and the app hash is untouched.
        QTest::newRow("connected: wrong PIN refused without a request")
            << appPin << "" << Stored::Current << VpnStage::Connected << Backend::Normal << duressPin << incorrect
            << false << appPin << "";
        // The kill-switch stage is handled like Connected: no local match gives a refusal without
        // a request.
        QTest::newRow("kill switch: wrong PIN refused without a request")
            << appPin << "" << Stored::Current << VpnStage::KillSwitchActive << Backend::Normal << duressPin
            << incorrect << false << appPin << "";
        // The entered PIN matches neither local hash, so the backend is asked. Its answer marks it
        // as duress, and afterwards the duress key, empty before, holds a current hash of that
        // PIN.
        QTest::newRow("no local match: backend recognises the duress PIN")
            << appPin << "" << Stored::Current << off << Backend::Normal << duressPin << "duress" << true << appPin
            << duressPin;
        // With no local hash, the backend's answer is stored as a current hash of the app PIN.
        QTest::newRow("no hash: backend recognises the app PIN")
            << ""
            << "" << Stored::Current << off << Backend::Normal << appPin << "app" << true << appPin << "";
        // The backend refuses, and no hash is written for the wrong PIN.
        QTest::newRow("backend refuses a wrong PIN")
            << ""
            << "" << Stored::Current << off << Backend::Normal << wrong << incorrect << true << ""
            << "";
        // A 200 with an array as data is not accepted as a backend verdict. The local check runs
        // instead and, with no hashes, yields incorrectPin, even though a request was made.
        QTest::newRow("data as a list falls back to the local check")
            << ""
            << "" << Stored::Current << off << Backend::DataList << appPin << incorrect << true << ""
            << "";
        // The request was attempted even though the connection was dropped, so asksBackend is
        // true.
        QTest::newRow("no hash and no backend")
            << ""
            << "" << Stored::Current << off << Backend::Unreachable << appPin << incorrect << true << ""
            << "";
        // A plain SHA-256 hex value still matches locally and is replaced by the current form,
        // with no request.
        QTest::newRow("older sha-256 app PIN accepted and rewritten")
            << appPin << "" << Stored::LegacySha256 << off << Backend::Unreachable << appPin << "app" << false << appPin
            << "";
        // Only the key that matched is rewritten. The app key keeps its legacy value, so it is
        // compared as raw text.
        QTest::newRow("older sha-256 duress PIN accepted and rewritten, app PIN left")
            << appPin << duressPin << Stored::LegacySha256 << off << Backend::Unreachable << duressPin << "duress"
            << false << "kept" << duressPin;
        // Without a local match the connected stage refuses at once, so the legacy value is left
        // exactly as stored.
        QTest::newRow("older sha-256, connected: wrong PIN refused, nothing rewritten")
            << appPin << "" << Stored::LegacySha256 << VpnStage::Connected << Backend::Normal << duressPin << incorrect
            << false << "kept"
            << "";
        // The current hash of the app PIN with its last 10 characters cut off. Entering the app
        // PIN is refused, and the value stays as written.
        QTest::newRow("corrupt stored value refused while connected")
            << "corrupt"
            << "" << Stored::Current << VpnStage::Connected << Backend::Normal << appPin << incorrect << false << "kept"
            << "";
    }

    void verification() {
        QFETCH(QString, storedPin);
        QFETCH(QString, storedDuressPin);
        QFETCH(Stored, stored);
        QFETCH(VpnStage, state);
        QFETCH(Backend, backend);
        QFETCH(QString, entered);
        QFETCH(QString, expected);
        QFETCH(bool, asksBackend);
        QFETCH(QString, pinAfter);
        QFETCH(QString, duressPinAfter);
        AccountWorld world;
        world.signUp(QStringLiteral("noah"));
        AccountControllers client(world);
        client.pins.usePinHasher(fastPinHasher());
        // value_or(false) fails the row if the task finished without a value. Both PINs are set so
        // both keys exist before storeHash replaces them.
        QVERIFY(runTask(client.pins.pinSet(appPin)).value_or(false));
        QVERIFY(runTask(client.pins.pinSetDuress(duressPin)).value_or(false));
        // The key is removed first, so an empty pin leaves it absent. "corrupt" writes a truncated
        // current hash, LegacySha256 writes the hex SHA-256 of the UTF-8 PIN, and any other PIN
        // gets a current hash.
        const auto storeHash = [&](QLatin1StringView key, const QString& pin) {
            world.preferences.remove(key);
            if (pin == QLatin1String("corrupt"))
                world.preferences.write(key, fastPinHasher()->hash(appPin).chopped(10));
            else if (!pin.isEmpty() && stored == Stored::LegacySha256)
                world.preferences.write(
                    key,
                    QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex()));
            else if (!pin.isEmpty())
                world.preferences.write(key, fastPinHasher()->hash(pin));
        };

        storeHash(PrefKey::pinHashLocal, storedPin);
        storeHash(PrefKey::duressPinHashLocal, storedDuressPin);
        // This is read after storeHash, so "kept" compares against exactly what the row wrote,
        // such as a legacy hex string.
        const QString storedPinValue = world.preferences.readText(PrefKey::pinHashLocal);
        if (backend == Backend::Unreachable)
            world.backend.service().setFault(QStringLiteral("api/user/pin/verify"), demo::Fault::dropConnection());
        if (backend == Backend::DataList)
            world.answerWith(QStringLiteral("api/user/pin/verify"), 200,
                             {{"status", "success"}, {"data", QJsonArray{}}});
        // The stage is set before verifying because, in Connected or KillSwitchActive, a PIN with
        // no local match is refused without asking the backend.
        client.connection.setVpnState(state);

        const auto result = runTask(client.pins.pinVerify(entered));

        // The optional is empty if the task did not finish, which would fail here before it is
        // dereferenced.
        QVERIFY(result);
        // The result is mapped onto the expected column: the error text on failure, otherwise
        // "duress" or "app" from isDuress.
        const QString outcome = !result->succeeded()       ? result->error()
                                : result->value().isDuress ? QStringLiteral("duress")
                                                           : QStringLiteral("app");
        QCOMPARE(outcome, expected);
        // A dropped connection may be retried once by the network stack: only whether it was asked counts.
        QCOMPARE(!world.requestsTo("api/user/pin/verify").isEmpty(), asksBackend);
        // "kept" compares raw text. Any other value, empty included, goes through
        // holdsCurrentHash.
        if (pinAfter == QLatin1String("kept"))
            QCOMPARE(world.preferences.readText(PrefKey::pinHashLocal), storedPinValue);
        else
            QVERIFY(holdsCurrentHash(world, PrefKey::pinHashLocal, pinAfter));
        // The duress key has no "kept" rows, so it is always checked as a current hash or as
        // empty.
        QVERIFY(holdsCurrentHash(world, PrefKey::duressPinHashLocal, duressPinAfter));
    }
};

QTEST_GUILESS_MAIN(TestPinController)
#include "tst_pin_controller.moc"
