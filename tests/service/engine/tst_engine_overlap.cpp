// Operations that overlap: a stop, a second server or a kill switch change while a start or switch runs, and
// the client ending while a start brings the tunnel up. The newest intent decides how the tunnel ends.

#include "engine_fixture.h"
#include "log_capture.h"

#include "service/vpn_stage.h"

#include <QTest>

#include <functional>

namespace {
/// Moves the clock until `condition` holds; false when it did not within `limitMs`.
bool advanceUntil(EngineFixture& f, const std::function<bool()>& condition, qint64 limitMs = 120000) {
    const qint64 start = f.clock.elapsedMs();
    ManualClock::settle();
    while (!condition() && f.clock.elapsedMs() - start < limitMs)
        f.clock.advance(Millis(50));
    return condition();
}

bool ran(const EngineFixture& f, const QString& program, const QString& firstArgument) {
    for (const QStringList& command : f.host.commandLog) {
        if (command.value(0) == program && command.value(1) == firstArgument)
            return true;
    }
    return false;
}
} // namespace

class EngineOverlapTest : public QObject {
    Q_OBJECT
private slots:
    void aStopDuringAStartEndsWithTheTunnelDown_data();
    void aStopDuringAStartEndsWithTheTunnelDown();
    void aNewerServerDuringAStartIsTheOneConnected();
    void aKillSwitchChangeDuringAStartIsWhatTheTunnelGets_data();
    void aKillSwitchChangeDuringAStartIsWhatTheTunnelGets();
    void theTunnelNeverOutlivesTheClient();
};

void EngineOverlapTest::aStopDuringAStartEndsWithTheTunnelDown_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<int>("prompts");
    // The pipe step hangs, so the stop arrives before the last rung: no prompt may follow it.
    QTest::newRow("before the elevation prompt") << "pipe" << 0;
    // The prompt is answered and the script brings the tunnel up after the stop was asked for.
    QTest::newRow("while the prompt is up") << "prompt" << 1;
    // A tunnel is up and a switch to another server runs.
    QTest::newRow("during a fast switch") << "switch" << 0;
}

void EngineOverlapTest::aStopDuringAStartEndsWithTheTunnelDown() {
    QFETCH(QString, when);
    QFETCH(int, prompts);
    EngineFixture f;
    if (when == "pipe")
        f.host.hangScript(QStringLiteral("WG_INSTALL_TUNNEL"));
    if (when == "switch") {
        f.host.installTunnelService(kServerConfig, false);
        QVERIFY(f.connect());
        f.stages.clear();
    }
    auto start = startTask(f.engine->startVpn(VpnConfig{kOtherServerConfig}, false));
    if (when == "pipe")
        QVERIFY(advanceUntil(f, [&] { return ran(f, QStringLiteral("powershell"), QStringLiteral("-NoProfile")); }));
    else if (when == "prompt")
        QVERIFY(advanceUntil(f, [&] { return f.host.elevationPrompts == 1; }));
    else
        QVERIFY(advanceUntil(f, [&] { return ran(f, QStringLiteral("net"), QStringLiteral("stop")); }));

    auto stop = startTask(f.engine->stopVpn(false));
    QVERIFY(f.drive(stop) >= 0);
    QVERIFY(start.done());
    f.clock.advance(Millis(30000)); // nothing of the start may act later
    ManualClock::settle();
    QCOMPARE(f.engine->stage(), VpnStage::Disconnected);
    QVERIFY(!f.host.tunnelRunning());
    QVERIFY(!f.stages.contains(QStringLiteral("connected")));
    QCOMPARE(f.host.elevationPrompts, prompts);
}

void EngineOverlapTest::aNewerServerDuringAStartIsTheOneConnected() {
    EngineFixture f;
    f.host.installTunnelService(kServerConfig, false);
    auto first = startTask(f.engine->startVpn(VpnConfig{kServerConfig}, false));
    ManualClock::settle();
    auto second = startTask(f.engine->startVpn(VpnConfig{kOtherServerConfig}, false));
    QVERIFY(f.drive(second) >= 0);
    QVERIFY(first.done());
    QCOMPARE(f.engine->stage(), VpnStage::Connected);
    QVERIFY(f.host.tunnels.value(QStringLiteral("KorvaneVPN")).activeConfig.contains(QLatin1String("198.51.100.7")));
    QCOMPARE(f.stages.count(QStringLiteral("connected")), 1);
}

void EngineOverlapTest::aKillSwitchChangeDuringAStartIsWhatTheTunnelGets_data() {
    QTest::addColumn<bool>("wish");
    QTest::newRow("turned on") << true;
    QTest::newRow("turned off") << false;
}

void EngineOverlapTest::aKillSwitchChangeDuringAStartIsWhatTheTunnelGets() {
    QFETCH(bool, wish);
    EngineFixture f;
    f.setUpMachine(false); // the kill switch tasks exist from the first connect
    auto start = startTask(f.engine->startVpn(VpnConfig{kServerConfig}, !wish));
    QVERIFY(advanceUntil(f, [&] { return f.engine->stage() == VpnStage::Authenticating; }));
    auto change = startTask(f.engine->updateKillSwitch(wish));
    QVERIFY(f.drive(start) >= 0);
    QVERIFY(f.drive(change) >= 0);
    QCOMPARE(f.engine->stage(), VpnStage::Connected);
    QCOMPARE(f.host.outboundBlocked(), wish);

    // A drop now holds or lets traffic flow as the user last chose.
    f.host.stopTunnelOutside();
    QVERIFY(advanceUntil(f, [&] { return f.engine->stage() != VpnStage::Connected && !f.engine->isBusy(); }));
    f.clock.advance(Millis(5000));
    ManualClock::settle();
    QCOMPARE(f.engine->stage(), wish ? VpnStage::KillSwitchActive : VpnStage::Disconnected);
    QCOMPARE(f.host.outboundBlocked(), wish);
}

void EngineOverlapTest::theTunnelNeverOutlivesTheClient() {
    EngineFixture f;
    f.setUpMachine(false);
    // Arming the kill switch, the connected sequence's first step, takes its time after the tunnel is up.
    f.host.hang(QStringLiteral("schtasks"), {QStringLiteral("/Run")});
    auto start = startTask(f.engine->startVpn(VpnConfig{kServerConfig}, true));
    QVERIFY(advanceUntil(f, [&] { return f.host.tunnelRunning(); }));
    QVERIFY(f.engine->stage() != VpnStage::Connected);
    f.host.endProcess(f.host.clientPid); // the window is closed: the process ends at once
    QVERIFY(!f.host.tunnelRunning());
}

QTEST_GUILESS_MAIN(EngineOverlapTest)
#include "tst_engine_overlap.moc"
