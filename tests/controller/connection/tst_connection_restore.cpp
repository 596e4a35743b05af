// Restoring the connection state when the controller starts.

#include "connection_world.h"
#include "log_capture.h"

#include "service/vpn_stage.h"

namespace {
// Brings a tunnel up with a first controller and drops the controller, leaving the engine connected.
void leaveTunnelUp(ConnectionWorld& world) {
    // world.start() builds the controller and returns it. As the restore test notes, this first
    // start stores false for the clean-shutdown key.
    ConnectionController& first = world.start();
    first.saveSelectedServer(world.server(101));
    QVERIFY(world.runUntil([&] { return first.vpnState() == VpnStage::Connected; }));
    // Runs one more simulated second so that work queued after the connect finishes before the
    // controller is dropped.
    world.run(Millis(1000));
    // Resetting home drops only the controller; the engine and the host's tunnel keep running.
    // Clearing states leaves the next start's state writes as the only ones recorded.
    world.home.reset();
    world.states.clear();
}
} // namespace

class TestConnectionRestore : public QObject {
    Q_OBJECT
private slots:
    void orphanedTunnelIsStoppedUnlessTheShutdownCountsAsClean() {
        ConnectionWorld world;
        leaveTunnelUp(world);
        // The first start wrote false: this start treats the running tunnel as an orphan.
        QCOMPARE(world.preferences.boolValue(PrefKey::vpnCleanShutdown), false);
        LogCapture log;
        world.start();
        // Waits for the new controller's first state write; the states list was emptied inside
        // leaveTunnelUp.
        QVERIFY(world.runUntil([&] { return !world.states.isEmpty(); }));
        QVERIFY(log.contains("[VPN] Orphaned tunnel detected — stopping..."));
        QCOMPARE(world.states, QStringList{"disconnected"});
        QVERIFY(!world.host.tunnelRunning());
    }

    void tunnelIsKeptWithItsStartTimeWhenTheKeyIsAbsent() {
        ConnectionWorld world;
        leaveTunnelUp(world);
        // The stored time from the first connect. The minute run below means a freshly taken time
        // would differ by 60000 ms, so an equal value shows that the stored one was restored.
        const qint64 startedMs = *world.preferences.intValue(PrefKey::vpnConnectedStartTime);
        // With the key absent rather than false, this start keeps the running tunnel instead of
        // stopping it as an orphan.
        world.preferences.remove(PrefKey::vpnCleanShutdown);
        world.run(Millis(60000));
        world.start();
        QVERIFY(world.runUntil([&] { return !world.states.isEmpty(); }));
        QCOMPARE(world.states, QStringList{"connected"});
        QVERIFY(world.host.tunnelRunning());
        QCOMPARE(world.connection().connectionStartTime()->toMSecsSinceEpoch(), startedMs);
        // Once restored, the key reads false again, just as after the first start.
        QCOMPARE(world.preferences.boolValue(PrefKey::vpnCleanShutdown), false);
    }

    void aTunnelFromAnEarlierProcessIsTakenOverByTheNextConnect() {
        ConnectionWorld world;
        leaveTunnelUp(world);
        const int prompts = world.host.elevationPrompts;
        // A new process has a new engine, whose stage starts at "disconnected" whatever the host runs.
        WindowsWireguardEngine::install(std::make_unique<WindowsWireguardEngine>(
            EngineSeams{world.clock, world.host, world.host, world.host, world.host, world.preferences}));
        LogCapture log;
        ConnectionController& connection = world.start();
        QVERIFY(world.runUntil([&] { return !world.states.isEmpty(); }));
        QCOMPARE(world.states, QStringList{"disconnected"});
        QVERIFY(world.host.tunnelRunning());
        QVERIFY(log.matching("Orphaned tunnel").isEmpty());

        // The connect reuses the host's running tunnel through a fast server switch. The unchanged
        // prompt count shows it needed no elevation.
        startDetached("test", connection.onTryConnect());
        QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::Connected; }));
        QVERIFY(log.contains("[WG] Fast server switch successful!"));
        QCOMPARE(world.host.elevationPrompts, prompts);
    }

    // From the rows, a connect happens only when signed in with both autoConnect and
    // saveLastServer on. The selected server comes back whenever saveLastServer is on, signed in
    // or not.
    void autoConnect_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("autoConnect");
        QTest::addColumn<bool>("saveLastServer");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("restored");
        QTest::newRow("both") << true << true << true << true << true;
        QTest::newRow("both, signed out: no account to connect with") << false << true << true << false << true;
        QTest::newRow("auto only") << true << true << false << false << false;
        QTest::newRow("save only") << true << false << true << false << true;
    }
    void autoConnect() {
        QFETCH(bool, signedIn);
        QFETCH(bool, autoConnect);
        QFETCH(bool, saveLastServer);
        QFETCH(bool, connects);
        QFETCH(bool, restored);
        ConnectionWorld world;
        if (signedIn)
            world.signIn();
        world.start();
        // The first controller picks server 107, which stores it. It is then dropped so the second
        // start reads the settings written below.
        world.select(world.server(107));
        world.home.reset();
        world.preferences.write(PrefKey::autoConnect, autoConnect);
        world.preferences.write(PrefKey::saveLastServer, saveLastServer);
        ConnectionController& connection = world.start();
        // Thirty simulated seconds give any auto-connect time to bring the tunnel up before the
        // checks.
        world.run(Millis(30000));
        QCOMPARE(connection.vpnState() == VpnStage::Connected, connects);
        QCOMPARE(world.host.tunnelRunning(), connects);
        QCOMPARE(connection.selectedServer().has_value(), restored);
    }

    void killSwitchHoldIsShownAtStart() {
        ConnectionWorld world;
        world.preferences.write(PrefKey::killSwitch, true);
        ConnectionController& first = world.start();
        first.saveSelectedServer(world.server(101));
        QVERIFY(world.runUntil([&] { return first.vpnState() == VpnStage::Connected; }));
        // The disconnect with the kill switch on leaves the block holding, so the engine's stage
        // is kill_switch_active when the controller is dropped.
        startDetached("test", first.onTryConnect());
        QVERIFY(world.runUntil([&] { return first.vpnState() == VpnStage::KillSwitchActive; }));
        world.run(Millis(1000));
        world.home.reset();
        world.states.clear();
        world.start();
        QVERIFY(world.runUntil([&] { return !world.states.isEmpty(); }));
        // The restored hold is the first and only state written, with no "disconnected" before it.
        QCOMPARE(world.states, QStringList{"kill_switch_active"});
    }

    void unreadableStoredServerStopsTheRestore() {
        ConnectionWorld world;
        // Text that is not valid JSON, so the stored server cannot be read; autoConnect is on to
        // show that no connect follows either.
        world.preferences.write(PrefKey::selectedServer, QStringLiteral("{not a server"));
        world.preferences.write(PrefKey::autoConnect, true);
        ConnectionController& connection = world.start();
        world.run(Millis(10000));
        QVERIFY(world.states.isEmpty()); // not even the first write happened
        QCOMPARE(connection.vpnState(), VpnStage::Disconnected);
        QVERIFY(!connection.selectedServer());
        QVERIFY(!connection.connectInFlight());
    }
};

QTEST_MAIN(TestConnectionRestore)
#include "tst_connection_restore.moc"
