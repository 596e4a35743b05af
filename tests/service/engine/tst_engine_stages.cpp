/*
 * Checks the engine's stage publishing apart from any machine work. A process runner that refuses
 * everything, a manual clock, a temporary preference file and fakes are handed to a
 * WindowsWireguardEngine installed as the VpnEngine singleton. EngineTestAccess calls _updateStage
 * so a test can publish a stage directly, and ManualClock::settle then delivers queued events to
 * StageSubscription objects taken from vpnStageSnapshot. The tests cover late subscribers,
 * repeated stages, which texts count as connected, and the VpnStatus JSON layout.
 */
#include "coro_test.h"
#include "log_capture.h"
#include "manual_clock.h"

#include "model/vpn_status.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "service/engine/vpn_engine.h"
#include "service/vpn_stage.h"

#include <QSignalSpy>
#include <QTest>

#include "storage/preference_store.h"
#include "fake_platform.h"
#include "platform/file_system.h"
#include "platform/process_runner.h"

#include <QTemporaryDir>

// The text overload goes through stageFromText, so cased or unknown text is tested as a value read
// back from outside would be.
class EngineTestAccess {
public:
    static void publish(VpnEngine& engine, VpnStage stage) { engine._updateStage(stage); }
    /// Publishes the stage a text names, as one read back from outside would be.
    static void publish(VpnEngine& engine, const QString& stage) { engine._updateStage(stageFromText(stage)); }
};

namespace {
// The constructor installs a fresh engine and the destructor installs nullptr, so each test starts
// with a new singleton. The destructor body runs before the members are destroyed, so the seams
// the engine holds by reference outlive it.
struct EngineFixture {
    QTemporaryDir dir;
    ManualClock clock;
    RefusingProcessRunner runner; // stage publishing needs nothing from the machine
    std::unique_ptr<FileSystem> files = makeSystemFileSystem();
    FixedEnvironment environment;
    FakeNetworkInterfaces interfaces;
    FakeDataProtection protection;
    // The preference file lives in this fixture's temporary directory, so no test sees another's
    // settings.
    PreferenceStore preferences{dir.filePath(QStringLiteral("p.json")), protection};
    EngineFixture() {
        WindowsWireguardEngine::install(std::make_unique<WindowsWireguardEngine>(
            EngineSeams{clock, runner, *files, environment, interfaces, preferences}));
    }
    ~EngineFixture() { WindowsWireguardEngine::install(nullptr); }
    VpnEngine& engine() { return VpnEngine::instance(); }
};
} // namespace

class TestEngineStages : public QObject {
    Q_OBJECT
private slots:
    // A subscription made after a publish but before settle receives nothing of that publish; it
    // gets only stages published after it was taken.
    void aLateListenerOnlyGetsLaterStages() {
        EngineFixture fixture;
        auto early = fixture.engine().vpnStageSnapshot();
        QSignalSpy earlySpy(early.get(), &StageSubscription::stage);
        EngineTestAccess::publish(fixture.engine(), VpnStage::Connected);
        // Delivery is later, never inside the publish.
        QCOMPARE(earlySpy.count(), 0);
        auto late = fixture.engine().vpnStageSnapshot();
        QSignalSpy lateSpy(late.get(), &StageSubscription::stage);
        ManualClock::settle();
        QCOMPARE(earlySpy.count(), 1);
        QCOMPARE(lateSpy.count(), 0);
        QCOMPARE(fixture.engine().stage(), VpnStage::Connected);
        EngineTestAccess::publish(fixture.engine(), VpnStage::KillSwitchActive);
        ManualClock::settle();
        QCOMPARE(lateSpy.count(), 1);
        QCOMPARE(lateSpy.at(0).at(0).value<VpnStage>(), VpnStage::KillSwitchActive);
    }

    // Publishing the same stage twice gives one event and one log line; two distinct stages give
    // two events.
    void aRepeatedStageGivesOneEventAndOneLogLine() {
        EngineFixture fixture;
        LogCapture log;
        auto subscription = fixture.engine().vpnStageSnapshot();
        QSignalSpy spy(subscription.get(), &StageSubscription::stage);
        EngineTestAccess::publish(fixture.engine(), VpnStage::Prepare);
        EngineTestAccess::publish(fixture.engine(), VpnStage::Prepare);
        EngineTestAccess::publish(fixture.engine(), VpnStage::Disconnected);
        ManualClock::settle();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(log.count(QStringLiteral("[WG] Stage -> prepare")), 1);
        QCOMPARE(log.count(QStringLiteral("[WG] Stage -> disconnected")), 1);
    }

    void onlyConnectedCountsAsConnected_data() {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected") << QString(stageText(VpnStage::Connected)) << true;
        QTest::newRow("upper case") << QStringLiteral("CONNECTED") << true;
        QTest::newRow("kill switch holding") << QString(stageText(VpnStage::KillSwitchActive)) << false;
        QTest::newRow("authenticating") << QString(stageText(VpnStage::Authenticating)) << false;
        QTest::newRow("disconnected") << QString(stageText(VpnStage::Disconnected)) << false;
        QTest::newRow("unknown text") << QStringLiteral("half-open") << false;
    }
    // Only text that maps to Connected counts; "CONNECTED" counts too, while unknown text does
    // not.
    void onlyConnectedCountsAsConnected() {
        QFETCH(QString, stage);
        QFETCH(bool, connected);
        EngineFixture fixture;
        QCOMPARE(fixture.engine().stage(), VpnStage::Disconnected);
        EngineTestAccess::publish(fixture.engine(), stage);
        QCOMPARE(fixture.engine().isConnected(), connected);
    }

    void vpnStatusJsonHasItsFourKeysInOrder() {
        // (3600 + 120 + 3) * 1000 ms is 1 h 2 min 3 s, shown as 01:02:03; 1536 bytes show as 1.5KB
        // and 3 bytes as 3B, and last_packet_receive stays empty.
        const VpnStatus status{(3600 + 120 + 3) * 1000LL, 1536, 3};
        const QByteArray expected =
            R"({"duration":"01:02:03","last_packet_receive":"","byte_in":"1.5KB","byte_out":"3B"})";
        QCOMPARE(status.toJson(), expected);
    }
};

QTEST_GUILESS_MAIN(TestEngineStages)
#include "tst_engine_stages.moc"
