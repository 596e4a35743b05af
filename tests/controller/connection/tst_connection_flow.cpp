// The connect button, disconnect, the kill-switch hold, cancel and the seamless switch, end to end: the real
// engine on the simulated Windows host, the demo service and the manual clock.

#include "connection_world.h"
#include "log_capture.h"

#include "service/vpn_stage.h"
#include "storage/split_tunnel_settings.h"

namespace {
// Compares the stage the controller shows, which can differ from the engine's own stage while a
// hold or suppression is in force.
bool isState(ConnectionController& connection, VpnStage state) {
    return connection.vpnState() == state;
}
/// Connected to the first server and up for a while, the stages seen so far forgotten: when the connection started.
std::optional<QDateTime> connectAndSettle(ConnectionWorld& world, ConnectionController& connection) {
    // Saving a server while disconnected starts the connect by itself, so no tap is needed here.
    connection.saveSelectedServer(world.server(101));
    // If the world gives up waiting, the helper returns nothing and the caller's QVERIFY(started)
    // fails.
    if (!world.runUntil([&] { return isState(connection, VpnStage::Connected); }))
        return std::nullopt;
    // Read right after Connected and before the settle, so tests can later check that a switch or
    // a split-tunnel change kept the same start time.
    const std::optional<QDateTime> started = connection.connectionStartTime();
    // Five seconds on the manual clock let the follow-up work after connecting run out, including
    // the skip-PIN key cleared 3 seconds later, before the stage log is emptied.
    world.run(Millis(5000));
    // From here on, world.states holds only the stages shown after this point.
    world.states.clear();
    return started;
}
} // namespace

// Each slot builds its own ConnectionWorld, so no state carries between tests. Time only moves
// through run and runUntil on the manual clock.
class TestConnectionFlow : public QObject {
    Q_OBJECT
private slots:
    void connectFromDisconnectedFollowsTheEngine() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        // Starting the controller shows "disconnected" once, before any server is chosen.
        QCOMPARE(world.states, QStringList{"disconnected"});
        connection.saveSelectedServer(world.server(101));
        // The skip-PIN key is already set when the server is saved, before the connect reaches the
        // elevation step.
        QVERIFY(world.preferences.readBool(PrefKey::skipPinCheck));
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Connected); }));
        // Every stage the engine passes through is shown in order. None is skipped or repeated.
        QCOMPARE(world.states, (QStringList{"disconnected", "prepare", "connecting", "authenticating", "connected"}));
        QVERIFY(!connection.connectInFlight());
        QVERIFY(!connection.checkConnecting());
        // runUntil stops on the tick that reached Connected, so the start time equals the manual
        // clock's current time.
        QCOMPARE(connection.connectionStartTime(), world.clock.now());
        // The same instant is stored in preferences as epoch milliseconds.
        QCOMPARE(world.preferences.intValue(PrefKey::vpnConnectedStartTime), world.clock.epochMs());
        // The skip-PIN window closes with the connection and the key follows 3 seconds later.
        QVERIFY(!connection.skipPinActive());
        QVERIFY(world.preferences.readBool(PrefKey::skipPinCheck));
        // 3100 ms is just past the 3-second delay, so the key must be gone by now.
        world.run(Millis(3100));
        QVERIFY(!world.preferences.readBool(PrefKey::skipPinCheck));
    }

    // With the kill switch on, a disconnect ends in the hold rather than in "disconnected".
    void disconnectTap_data() {
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<QString>("endState");
        QTest::newRow("kill switch off") << false << "disconnected";
        QTest::newRow("kill switch on") << true << "kill_switch_active";
    }
    void disconnectTap() {
        QFETCH(bool, killSwitch);
        QFETCH(QString, endState);
        ConnectionWorld world;
        // Written before start so the controller reads the setting when it starts.
        world.preferences.write(PrefKey::killSwitch, killSwitch);
        ConnectionController& connection = world.start();
        connection.saveSelectedServer(world.server(101));
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Connected); }));
        world.states.clear();
        // A tap while connected acts as the disconnect. startDetached runs the coroutine without
        // awaiting it.
        startDetached("test", connection.onTryConnect());
        QVERIFY(world.runUntil(
            [&] { return !world.host.tunnelRunning() && stageText(connection.vpnState()) == endState; }));
        world.run(Millis(2000));
        // The extra 2 seconds prove the end stage is the only one shown: no intermediate or late
        // stage appears after it.
        QCOMPARE(world.states, QStringList{endState});
        // Outbound traffic stays blocked exactly when the kill switch is on.
        QCOMPARE(world.host.outboundBlocked(), killSwitch);
    }

    void reconnectFromTheHoldShowsConnectingAtOnce() {
        ConnectionWorld world;
        world.preferences.write(PrefKey::killSwitch, true);
        ConnectionController& connection = world.start();
        connection.saveSelectedServer(world.server(101));
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Connected); }));
        startDetached("test", connection.onTryConnect());
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::KillSwitchActive); }));
        // Two seconds let the hold settle before the stage log is cleared.
        world.run(Millis(2000));
        world.states.clear();

        LogCapture log;
        startDetached("test", connection.onTryConnect());
        // The tap switches the shown stage to Connecting at once, before the manual clock moves.
        QCOMPARE(connection.vpnState(), VpnStage::Connecting);
        QVERIFY(connection.leavingKillSwitchHold());
        // A "disconnected" stage injected by hand stands for one that arrives late from the hold.
        // While leaving the hold, the controller must swallow it.
        connection.onStage(VpnStage::Disconnected); // a late stage from the hold must not show
        QCOMPARE(connection.vpnState(), VpnStage::Connecting);
        QVERIFY(log.contains("[VPN] (leaving KS hold) suppressing \"disconnected\""));
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Connected); }));
        // The first stage shown after the tap is "connecting". Neither the hold nor "disconnected"
        // is shown in between.
        QCOMPARE(world.states.first(), QStringLiteral("connecting"));
        QVERIFY(!world.states.contains("disconnected") && !world.states.contains("kill_switch_active"));
        // The leaving-the-hold flag is dropped once the connection is up.
        QVERIFY(!connection.leavingKillSwitchHold());
    }

    void tunnelLostWithKillSwitchOnHolds() {
        ConnectionWorld world;
        world.preferences.write(PrefKey::killSwitch, true);
        ConnectionController& connection = world.start();
        connection.saveSelectedServer(world.server(101));
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Connected); }));
        world.states.clear();
        // Stops the tunnel as if from outside the app, with no tap involved.
        world.host.stopTunnelOutside();
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::KillSwitchActive); }));
        world.run(Millis(2000));
        // With the kill switch on, the loss shows only the hold, never "disconnected" first.
        QCOMPARE(world.states, QStringList{"kill_switch_active"});
    }

    void tapsThatCannotConnect() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        // A tap with no server selected shows a message and starts nothing.
        startDetached("test", connection.onTryConnect());
        QCOMPARE(world.ui.messages(), QStringList{"Select a Location by clicking 'Change Location'"});

        Server withoutConfig = world.server(101);
        // An empty configuration string counts as missing, the same as no configuration.
        withoutConfig.wireguardConfiguration = QString();
        connection.saveSelectedServer(withoutConfig);
        // The refusal comes asynchronously, so the clock must run before the message is checked.
        world.run(Millis(100));
        QCOMPARE(world.ui.messages().last(),
                 QStringLiteral("This server has no WireGuard configuration. Please select another server."));

        // The consent dialog is answered "no", so the saved server must not connect.
        world.ui.consentAnswers = {false};
        connection.saveSelectedServer(world.server(101));
        world.run(Millis(1000));
        QCOMPARE(world.states, QStringList{"disconnected"});
        QVERIFY(!connection.connectInFlight());
        // Declining consent stops everything before any elevation prompt is shown.
        QCOMPARE(world.host.elevationPrompts, 0);
    }

    void aSecondTapWhileStartingIsIgnored() {
        ConnectionWorld world;
        world.start();
        // select stores the server. The second start then restores it without connecting, so the
        // connect below comes only from the taps.
        world.select(world.server(101));
        world.home.reset();
        world.start(); // restores the stored server
        LogCapture log;
        startDetached("test", world.connection().onTryConnect());
        // Both taps are made before the clock moves. The second finds the first still starting.
        startDetached("test", world.connection().onTryConnect());
        QVERIFY(log.contains("[VPN] Connect already in progress — ignoring tap"));
        QVERIFY(world.runUntil([&] { return isState(world.connection(), VpnStage::Connected); }));
        // Only one connect ran: "prepare" was shown a single time.
        QCOMPARE(world.states.count("prepare"), 1);
    }

    void tapWhileAuthenticatingDoesNothingThenCancelsOnceTheLockIsReleased() {
        ConnectionWorld world;
        // An elevation prompt that is never answered keeps the connect at Authenticating.
        world.host.elevation = ElevationAnswer::Hang;
        ConnectionController& connection = world.start();
        connection.saveSelectedServer(world.server(101));
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Authenticating); }));
        startDetached("test", connection.onTryConnect());
        // A tap while authenticating neither cancels nor changes the stage, and the connect lock
        // stays held.
        QCOMPARE(connection.vpnState(), VpnStage::Authenticating);
        QVERIFY(connection.connectInFlight());

        LogCapture log;
        // Running for inFlightCheck makes the in-flight watchdog fire and release the lock.
        world.run(ConnectionController::inFlightCheck);
        QVERIFY(log.contains("[VPN] Connect in-flight timeout — releasing lock"));
        QVERIFY(!connection.connectInFlight());
        // With the lock free and the stage set to Connecting, the next tap is taken as a cancel.
        connection.onStage(VpnStage::Connecting);
        startDetached("test", connection.onTryConnect());
        QVERIFY(log.contains("[VPN] Cancelling in-progress connection (state=connecting)"));
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Disconnected); }));
        // The kill switch is off, so nothing is left blocked after the cancel.
        QVERIFY(!world.host.outboundBlocked());
    }

    void afterDeniedTheNextTapConnectsAgain() {
        ConnectionWorld world;
        world.host.elevation = ElevationAnswer::Decline;
        ConnectionController& connection = world.start();
        connection.saveSelectedServer(world.server(101));
        // A declined elevation prompt ends at Denied and clears both the connecting flag and the
        // connect lock.
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Denied); }));
        QVERIFY(!connection.checkConnecting());
        QVERIFY(!connection.connectInFlight());
        world.host.elevation = ElevationAnswer::Accept;
        startDetached("test", connection.onTryConnect());
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Connected); }));
        // The second tap ran a full connect of its own: "prepare" was shown once for each attempt.
        QCOMPARE(world.states.count("prepare"), 2);
    }

    void seamlessSwitchStaysConnected() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        const std::optional<QDateTime> started = connectAndSettle(world, connection);
        QVERIFY(started);

        const Server target = world.server(107);
        // Saving a different server while connected starts a seamless switch. The connected
        // screens are held from that call on.
        connection.saveSelectedServer(target);
        QVERIFY(connection.holdConnectedUi());
        QVERIFY(world.runUntil([&] { return !connection.isSwitchingServer(); }));
        world.run(Millis(2000));
        // The switch may show "connected" once again, but never a lower stage.
        QVERIFY(world.states.isEmpty() || world.states == QStringList{"connected"});
        QCOMPARE(connection.vpnState(), VpnStage::Connected);
        // The switch keeps the original connection start time.
        QCOMPARE(*connection.connectionStartTime(), *started);
        // The running tunnel now carries the target server's configuration.
        QCOMPARE(world.host.tunnels.first().activeConfig.trimmed(), target.wireguardConfiguration->trimmed());
    }

    void aChangedExclusionKeepsTheConnectionShown_data() {
        // 0 means the second edit comes on the same tick as the first, and 300 means 300 ms later,
        // while the first is being applied.
        QTest::addColumn<int>("secondEditAfterMs"); // negative: one edit only
        // When above zero, the host's "net start" takes this long, so the tunnel restarts slowly.
        QTest::addColumn<int>("serviceStartMs");
        QTest::newRow("one edit") << -1 << 0;
        QTest::newRow("a second edit at once") << 0 << 0;
        QTest::newRow("a second edit while the first is applied") << 300 << 0;
        QTest::newRow("one edit, the service slow to start") << -1 << 1500;
        QTest::newRow("a second edit at once, the service slow to start") << 0 << 1500;
        QTest::newRow("a second edit while the first is applied, the service slow to start") << 300 << 1500;
    }
    void aChangedExclusionKeepsTheConnectionShown() {
        QFETCH(int, secondEditAfterMs);
        QFETCH(int, serviceStartMs);
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        const std::optional<QDateTime> started = connectAndSettle(world, connection);
        QVERIFY(started);
        if (serviceStartMs > 0)
            world.host.slow(QStringLiteral("net"), {QStringLiteral("start")}, Millis(serviceStartMs));

        int applied = 0;
        QStringList errors;
        // The coroutine writes through pointers into locals that outlive it, because runUntil
        // below waits for each call to finish.
        auto apply = [](ConnectionController& c, int* done, QStringList* results) -> QCoro::Task<> {
            *results << co_await c.applySplitTunnel();
            ++*done;
        };
        QVERIFY((SplitTunnelSettings{true, {}, {QStringLiteral("10.0.0.0/8")}}.write(world.preferences)));
        // Started without awaiting, so a second edit can overlap it.
        apply(connection, &applied, &errors);
        int edits = 1;
        if (secondEditAfterMs >= 0) {
            world.run(Millis(secondEditAfterMs));
            QVERIFY(
                (SplitTunnelSettings{true, {}, {QStringLiteral("10.0.0.0/8"), QStringLiteral("192.0.2.0/24")}}.write(
                    world.preferences)));
            apply(connection, &applied, &errors);
            edits = 2;
        }
        // Waits until each started apply has finished, one per edit.
        QVERIFY(world.runUntil([&] { return applied == edits; }));
        // Each edit returned an empty string, that is, no error.
        QCOMPARE(errors, QStringList(edits, QString()));
        world.run(Millis(1500));
        // The tunnel was brought up again underneath with the newest exclusions, the same connection on the screens.
        QVERIFY(world.host.tunnels.first().activeConfig.contains(QLatin1String("11.0.0.0/8")));
        QCOMPARE(world.host.tunnels.first().activeConfig.contains(QLatin1String("192.0.3.0/24")), edits == 2);
        QVERIFY2(world.states.isEmpty() || world.states == QStringList{"connected"},
                 qPrintable(world.states.join(QStringLiteral(", "))));
        QCOMPARE(connection.vpnState(), VpnStage::Connected);
        // Once the restart is done, the screens are no longer held.
        QVERIFY(!connection.holdConnectedUi());
        QCOMPARE(*connection.connectionStartTime(), *started);
        // A split-tunnel change that works shows no snack bar.
        QVERIFY(world.ui.snackBars.isEmpty());
    }

    void aSecondSwitchWithinOneSecondIsDebounced() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        connection.saveSelectedServer(world.server(101));
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Connected); }));
        LogCapture log;
        connection.saveSelectedServer(world.server(107));
        // At 500 ms after the first switch, the second falls inside the one-second debounce
        // window.
        world.run(Millis(500));
        const Server second = world.server(111);
        connection.saveSelectedServer(second);
        QVERIFY(log.contains("[VPN] Switch debounced — too fast"));
        // The debounced pick is still recorded as the selection, both in memory and in
        // preferences.
        QCOMPARE(connection.selectedServer()->id, second.id);
        QCOMPARE(world.preferences.textValue(PrefKey::selectedServer), QString::fromUtf8(second.toJson().toJsonText()));
    }

    void startWaitEndsAtItsLimit_data() {
        QTest::addColumn<bool>("fromHold");
        QTest::addColumn<int>("limitMs");
        // Each start path has its own time limit for the startVpn wait: 5 s from disconnected, 20
        // s from the hold.
        QTest::newRow("from disconnected") << false << 5000;
        QTest::newRow("from the kill-switch hold") << true << 20000;
    }
    void startWaitEndsAtItsLimit() {
        QFETCH(bool, fromHold);
        QFETCH(int, limitMs);
        ConnectionWorld world;
        world.preferences.write(PrefKey::killSwitch, fromHold);
        world.start();
        if (fromHold) {
            ConnectionController& connection = world.connection();
            connection.saveSelectedServer(world.server(101));
            QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Connected); }));
            startDetached("test", connection.onTryConnect());
            QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::KillSwitchActive); }));
            world.run(Millis(2000));
        } else {
            // select stores the server, and the second start restores it without connecting, so
            // the tap below starts the connect.
            world.select(world.server(101));
            world.home.reset();
            world.start(); // restores the stored server
        }
        // The tunnel never comes up, so startVpn does not return on its own.
        world.host.hang("net", {"start"});
        // The elevation prompt hangs too, so no path lets the start finish.
        world.host.elevation = ElevationAnswer::Hang;
        LogCapture log;
        startDetached("test", world.connection().onTryConnect());
        // The checks bracket the limit: nothing at 100 ms before it, and the timeout logged by 100
        // ms after it.
        world.run(Millis(limitMs - 100));
        QVERIFY(log.matching("startVpn timed out").isEmpty());
        world.run(Millis(200));
        QVERIFY(log.contains("[VPN] startVpn timed out (tunnel may still be starting)"));
        QVERIFY(world.connection().connectInFlight()); // the stages, not the wait, end the connect
    }

    void aSwitchThatNeverConnectsHoldsTheScreensFifteenSeconds() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        connection.saveSelectedServer(world.server(101));
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Connected); }));
        world.host.hang("net", {"start"});
        world.host.elevation = ElevationAnswer::Hang;
        LogCapture log;
        // A switch to a server whose start never returns.
        connection.saveSelectedServer(world.server(107));
        world.run(Millis(14900));
        // At 14.9 seconds the screens are still held as connected.
        QVERIFY(connection.holdConnectedUi());
        QCOMPARE(connection.vpnState(), VpnStage::Connected);
        // By 15.1 seconds the 15-second switch timeout has fired.
        world.run(Millis(200));
        QVERIFY(log.contains("[VPN] Switch timeout — clearing isSwitchingServer"));
        QVERIFY(!connection.holdConnectedUi());
        // With the hold cleared, engine stages show again.
        connection.onStage(VpnStage::Connecting);
        QCOMPARE(connection.vpnState(), VpnStage::Connecting);
    }

    void skipPinWindowEndsAfterTwoMinutesAndANewWindowKeepsTheKey() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        // Opens a skip-PIN window directly, without a connect.
        connection._beginSkipPinForVpnConnect();
        // 119.9 s and then 120.1 s bracket the two-minute window.
        world.run(Millis(119900));
        QVERIFY(connection.skipPinActive());
        world.run(Millis(200));
        QVERIFY(!connection.skipPinActive());
        // The window has closed, but the key stays set for another 3 seconds.
        QVERIFY(world.preferences.readBool(PrefKey::skipPinCheck));
        world.run(Millis(3000));
        QVERIFY(!world.preferences.readBool(PrefKey::skipPinCheck));

        // A window opened within the 3 seconds after one closed keeps the key set past them.
        connection._beginSkipPinForVpnConnect();
        // The first window closes at t=0 and a new one opens at t=1000.
        connection._endSkipPinForVpnConnect();
        world.run(Millis(1000));
        connection._beginSkipPinForVpnConnect();
        world.run(Millis(2500));
        // At t=3500 the key is still set, although 3 seconds have passed since the first close.
        // The open window keeps it.
        QVERIFY(world.preferences.readBool(PrefKey::skipPinCheck));
        connection._endSkipPinForVpnConnect();
        // The second close is at t=3500. The key is still set at t=6400 and gone by t=6600, 3
        // seconds after that close.
        world.run(Millis(2900));
        QVERIFY(world.preferences.readBool(PrefKey::skipPinCheck));
        world.run(Millis(200));
        QVERIFY(!world.preferences.readBool(PrefKey::skipPinCheck));
    }

    void publicIpText_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        // A normal answer gives the address text. An error status or a dropped connection gives an
        // empty string, not an error.
        QTest::newRow("answered") << ""
                                  << "127.0.0.1";
        QTest::newRow("error status") << "status"
                                      << "";
        QTest::newRow("unreachable") << "drop"
                                     << "";
    }
    void publicIpText() {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        ConnectionWorld world;
        if (fault == "status")
            world.backend.service().setFault("ip", demo::Fault::answer(503, "{}"));
        else if (fault == "drop")
            world.backend.service().setFault("ip", demo::Fault::dropConnection());
        world.start();
        std::optional<QString> answer;
        auto ask = [](ConnectionController& connection, std::optional<QString>* out) -> QCoro::Task<> {
            *out = co_await connection.getIPText();
        };
        ask(world.connection(), &answer);
        // Waits in real time rather than on the manual clock, since the answer comes from the demo
        // service.
        QVERIFY(world.waitReal([&] { return answer.has_value(); }));
        QCOMPARE(*answer, text);
    }

    void sameServerWhileConnectedIsIgnored() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        connection.saveSelectedServer(world.server(101));
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Connected); }));
        LogCapture log;
        // Saving the server already connected starts no switch.
        connection.saveSelectedServer(world.server(101));
        QVERIFY(log.contains("[VPN] Same server clicked (id=101) — ignoring"));
        QVERIFY(!connection.isSwitchingServer());
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestConnectionFlow)
#include "tst_connection_flow.moc"
