// Setting the PINs and recognising an entered PIN: local hashes first, the backend otherwise.
#include "account_world.h"
#include "coro_test.h"

#include "controller/home_controller.h"
#include "service/vpn_stage.h"

namespace {
const QString appPin = QStringLiteral("123456");
const QString duressPin = QStringLiteral("654321");

// Normal lets the service answer. Unreachable drops the connection on the verify request. DataList
// answers success with data as an empty array.
enum class Backend { Normal, Unreachable, DataList };
} // namespace

// Registering the enum lets it be used as a QTest data column.
Q_DECLARE_METATYPE(Backend)

class TestHomeControllerPin : public QObject {
    Q_OBJECT

private slots:
    // Ties hashPin's output for this PIN to a fixed hex text. Any change in hashing then fails
    // here, rather than as entered PINs that no longer match stored hashes.
    void hashIsThePlainSha256HexOfThePin() {
        QCOMPARE(HomeController::hashPin(appPin),
                 QStringLiteral("8d969eef6ecad3c29a3a629280e686cf0c3f5d5a86aff3ca12020c923adc6c92"));
    }

    void settingPinsStoresTheirHashesOnlyWhenAccepted() {
        AccountWorld world;
        world.signUp(QStringLiteral("mia"));
        HomeController home(*world.api, world.preferences, world.clock, world.device);

        // pinSetDuress returns false and stores no hash while no app PIN has been set.
        QCOMPARE(runTask(home.pinSetDuress(duressPin)), false); // refused: no app PIN yet
        QVERIFY(!world.preferences.contains(PrefKey::duressPinHashLocal));
        QCOMPARE(runTask(home.pinSet(appPin)), true);
        QCOMPARE(world.preferences.textValue(PrefKey::pinHashLocal), HomeController::hashPin(appPin));
        QCOMPARE(runTask(home.pinSetDuress(duressPin)), true);
        QCOMPARE(world.preferences.textValue(PrefKey::duressPinHashLocal), HomeController::hashPin(duressPin));
        // A wrong current PIN makes pinChange return false. The right one replaces the stored app
        // hash with the new PIN's hash.
        QCOMPARE(runTask(home.pinChange(QStringLiteral("000000"), QStringLiteral("222222"))), false);
        QCOMPARE(runTask(home.pinChange(appPin, QStringLiteral("222222"))), true);
        QCOMPARE(world.preferences.textValue(PrefKey::pinHashLocal), HomeController::hashPin(QStringLiteral("222222")));
        QVERIFY(!world.preferences.contains(PrefKey::isPinSet)); // the screens write the flags
    }

    // Together the rows show the order of the check. Local hashes come first, the duress hash
    // before the app hash. With the tunnel connected or the kill switch active, a miss is refused
    // without asking the service. Otherwise the service decides, and a PIN it recognises has its
    // hash stored locally.
    void verification_data() {
        QTest::addColumn<QString>("storedPin");       // whose hash is in "pin_hash_local"; empty: none
        QTest::addColumn<QString>("storedDuressPin"); // likewise for "duress_pin_hash_local"
        QTest::addColumn<QString>("state");
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("expected"); // "app", "duress" or the error text
        QTest::addColumn<bool>("asksBackend");
        QTest::addColumn<QString>("pinAfter");       // whose hash "pin_hash_local" holds afterwards
        QTest::addColumn<QString>("duressPinAfter"); // likewise for "duress_pin_hash_local"

        const QString off = VpnStage::disconnected;
        const QString incorrect = HomeController::incorrectPin;
        const QString wrong = QStringLiteral("999999");
        QTest::newRow("local hash decides while the backend is unreachable")
            << appPin << "" << off << Backend::Unreachable << appPin << "app" << false << appPin << "";
        // With both keys holding the same hash, the entry is reported as the duress PIN, because
        // that hash is compared first.
        QTest::newRow("equal hashes: duress is tested first")
            << appPin << appPin << off << Backend::Normal << appPin << "duress" << false << appPin << appPin;
        QTest::newRow("connected: wrong PIN refused without a request")
            << appPin << "" << QString(VpnStage::connected) << Backend::Normal << duressPin << incorrect << false
            << appPin << "";
        QTest::newRow("kill switch: wrong PIN refused without a request")
            << appPin << "" << QString(VpnStage::killSwitchActive) << Backend::Normal << duressPin << incorrect << false
            << appPin << "";
        // The service recognises a PIN that had no local hash, and its hash is then written to the
        // duress key.
        QTest::newRow("no local match: backend recognises the duress PIN")
            << appPin << "" << off << Backend::Normal << duressPin << "duress" << true << appPin << duressPin;
        QTest::newRow("no hash: backend recognises the app PIN")
            << ""
            << "" << off << Backend::Normal << appPin << "app" << true << appPin << "";
        QTest::newRow("backend refuses a wrong PIN") << ""
                                                     << "" << off << Backend::Normal << wrong << incorrect << true << ""
                                                     << "";
        // The service is asked, but data that is a list is not read as a verdict. The local check
        // then runs, finds no hash, and returns the incorrect-PIN text.
        QTest::newRow("data as a list falls back to the local check")
            << ""
            << "" << off << Backend::DataList << appPin << incorrect << true << ""
            << "";
        QTest::newRow("no hash and no backend")
            << ""
            << "" << off << Backend::Unreachable << appPin << incorrect << true << ""
            << "";
    }
    void verification() {
        QFETCH(QString, storedPin);
        QFETCH(QString, storedDuressPin);
        QFETCH(QString, state);
        QFETCH(Backend, backend);
        QFETCH(QString, entered);
        QFETCH(QString, expected);
        QFETCH(bool, asksBackend);
        QFETCH(QString, pinAfter);
        QFETCH(QString, duressPinAfter);
        AccountWorld world;
        world.signUp(QStringLiteral("noah"));
        HomeController home(*world.api, world.preferences, world.clock, world.device);
        // Both PINs are registered with the service here. storeHash then rewrites only the local
        // keys, so rows can make the local state and the service disagree.
        QVERIFY(runTask(home.pinSet(appPin)).value_or(false));
        QVERIFY(runTask(home.pinSetDuress(duressPin)).value_or(false));
        // The key is removed first, so an empty PIN leaves it absent rather than holding empty
        // text.
        const auto storeHash = [&world](QLatin1StringView key, const QString& pin) {
            world.preferences.remove(key);
            if (!pin.isEmpty())
                world.preferences.write(key, HomeController::hashPin(pin));
        };
        storeHash(PrefKey::pinHashLocal, storedPin);
        storeHash(PrefKey::duressPinHashLocal, storedDuressPin);
        if (backend == Backend::Unreachable)
            world.backend.service().setFault(QStringLiteral("api/user/pin/verify"), demo::Fault::dropConnection());
        if (backend == Backend::DataList)
            world.answerWith(QStringLiteral("api/user/pin/verify"), 200,
                             {{"status", "success"}, {"data", QJsonArray{}}});
        // The VPN stage decides whether a local miss may still be sent to the service.
        home.connection().setVpnState(state);

        const auto result = runTask(home.pinVerify(entered));

        QVERIFY(result);
        // Folds the result into one text: the error when it failed, otherwise "duress" or "app".
        const QString outcome = !result->succeeded()       ? result->error()
                                : result->value().isDuress ? QStringLiteral("duress")
                                                           : QStringLiteral("app");
        QCOMPARE(outcome, expected);
        // A dropped connection may be retried once by the network stack: only whether it was asked counts.
        QCOMPARE(!world.requestsTo("api/user/pin/verify").isEmpty(), asksBackend);
        // An empty PIN stands for an absent key, which is compared with empty text.
        const auto hashOf = [](const QString& pin) { return pin.isEmpty() ? QString() : HomeController::hashPin(pin); };
        QCOMPARE(world.preferences.readText(PrefKey::pinHashLocal), hashOf(pinAfter));
        QCOMPARE(world.preferences.readText(PrefKey::duressPinHashLocal), hashOf(duressPinAfter));
    }
};

QTEST_GUILESS_MAIN(TestHomeControllerPin)
#include "tst_home_controller_pin.moc"
