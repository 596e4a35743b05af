// Taps, picks and kill switch changes that overlap a connect, a switch or a chain, and starts that fail in the
// middle: every one ends in a state that shows what the tunnel does and lets the next tap work.

#include "connection_world.h"
#include "log_capture.h"

#include "service/vpn_stage.h"

#include <QJsonArray>

namespace {
// Compares the stage the controller shows, which may differ from the engine's stage while a hold
// is in force.
bool isState(ConnectionController& connection, VpnStage state) {
    return connection.vpnState() == state;
}

/// Nothing of the controller's own is in progress and no hold keeps the engine's stage off the screen.
bool settled(ConnectionWorld& world) {
    // All four must hold at once. The controller is idle, no hold covers the screens, the engine
    // is not busy, and the shown stage matches the engine's.
    ConnectionController& connection = world.connection();
    return connection.phase() == ConnectionPhase::Idle && !connection.holdConnectedUi() &&
           !WindowsWireguardEngine::instance().isBusy() &&
           connection.vpnState() == WindowsWireguardEngine::instance().stage();
}

QString activeConfig(ConnectionWorld& world) {
    // value() returns an empty tunnel when none is registered under that name, so the result is
    // then an empty string.
    return world.host.tunnels.value(QStringLiteral("KorvaneVPN")).activeConfig.trimmed();
}

QString configOf(const Server& server) {
    // A server without a configuration compares as an empty string.
    return server.wireguardConfiguration.value_or(QString()).trimmed();
}

void connectTo(ConnectionWorld& world, const Server& server) {
    world.connection().saveSelectedServer(server);
    QVERIFY(world.runUntil([&] { return isState(world.connection(), VpnStage::Connected); }));
}

/// Connected once (which sets the machine up), then disconnected with the kill switch on: the hold.
void holdWithKillSwitch(ConnectionWorld& world) {
    world.preferences.write(PrefKey::killSwitch, true);
    world.start();
    // The first connect sets the machine up. Without it, the kill switch would have no way to
    // block traffic.
    connectTo(world, world.server(101));
    startDetached("test", world.connection().onTryConnect());
    // Waiting for settled as well makes sure the disconnect has fully finished, not just the stage
    // change.
    QVERIFY(world.runUntil([&] { return isState(world.connection(), VpnStage::KillSwitchActive) && settled(world); }));
    QVERIFY(world.host.outboundBlocked());
}

void tapAndExpect(ConnectionWorld& world, VpnStage state) {
    startDetached("test", world.connection().onTryConnect());
    // Allows up to 180 seconds on the manual clock, which covers starts that fail only after long
    // waits.
    QVERIFY(world.runUntil([&] { return isState(world.connection(), state) && settled(world); }, Millis(180000)));
}
} // namespace

class TestConnectionOverlap : public QObject {
    Q_OBJECT
private slots:
    void aFailedReconnectFromTheHoldReturnsToTheHold_data() {
        // The ElevationAnswer is carried as an int and cast back in the test.
        QTest::addColumn<int>("elevation");
        QTest::newRow("the service refuses and the prompt is declined") << int(ElevationAnswer::Decline);
        QTest::newRow("the service refuses and the prompt is never answered") << int(ElevationAnswer::Hang);
    }
    void aFailedReconnectFromTheHoldReturnsToTheHold() {
        QFETCH(int, elevation);
        ConnectionWorld world;
        holdWithKillSwitch(world);
        world.host.elevation = static_cast<ElevationAnswer>(elevation);
        // Makes "net start" fail with exit code 2 and an error message, so the service route
        // refuses and the connect falls back to the elevation prompt.
        world.host.answer(QStringLiteral("net"), {QStringLiteral("start")},
                          ProcessResult{2, QString(), QStringLiteral("System error 1058 has occurred.\r\n")}, 1);
        // The failed start returns to the hold, not to "disconnected", and outbound traffic stays
        // blocked.
        tapAndExpect(world, VpnStage::KillSwitchActive);
        QVERIFY(!world.connection().checkConnecting());
        QVERIFY(world.host.outboundBlocked());
        QVERIFY(!world.host.tunnelRunning());

        // With the prompt now accepted, the same tap path connects, so the failure left no lock or
        // flag behind.
        world.host.elevation = ElevationAnswer::Accept;
        tapAndExpect(world, VpnStage::Connected);
        QVERIFY(world.host.tunnelRunning());
    }

    void anUnusableServerIsRefusedBeforeAnythingIsTornDown_data() {
        QTest::addColumn<QString>("configuration");
        QTest::newRow("no configuration") << QString();
        // An endpoint with a line break would carry an extra configuration line after it.
        QTest::newRow("a line break in the endpoint")
            << R"({"private_key": "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWE=",
                  "endpoint": "203.0.113.5:51820\nPostUp = powershell -c evil"})";
    }
    void anUnusableServerIsRefusedBeforeAnythingIsTornDown() {
        QFETCH(QString, configuration);
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        const Server first = world.server(101);
        connectTo(world, first);
        const std::optional<QString> stored = world.preferences.textValue(PrefKey::selectedServer);
        Server unusable = world.server(107);
        unusable.wireguardConfiguration = configuration;
        // The refusal must come before the running tunnel is touched.
        connection.saveSelectedServer(unusable);
        // Twenty seconds give any delayed teardown or switch the time to show itself.
        world.run(Millis(20000));
        QCOMPARE(world.ui.messages(),
                 QStringList{"This server has no WireGuard configuration. Please select another server."});
        QCOMPARE(connection.vpnState(), VpnStage::Connected);
        QVERIFY(settled(world));
        // The refused pick changes neither the selection in memory nor the stored one.
        QCOMPARE(connection.selectedServer()->id, first.id);
        QCOMPARE(world.preferences.textValue(PrefKey::selectedServer), stored);
        QCOMPARE(activeConfig(world), configOf(first));
        // The configuration file on the host never received the extra line.
        QVERIFY(!world.host.fileText(QStringLiteral("C:\\ProgramData\\WireGuard\\Configurations\\KorvaneVPN.conf"))
                     .contains(QLatin1String("PostUp")));
    }

    void aKillSwitchChangeDuringAConnectIsWhatTheTunnelGets_data() {
        QTest::addColumn<bool>("on");
        QTest::newRow("turned on") << true;
        QTest::newRow("turned off") << false;
    }
    void aKillSwitchChangeDuringAConnectIsWhatTheTunnelGets() {
        QFETCH(bool, on);
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        // The first connect is needed before the kill switch change below can take effect.
        connectTo(world, world.server(101)); // sets the machine up, so the kill switch has a way to apply
        startDetached("test", connection.onTryConnect());
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Disconnected) && settled(world); }));
        // The setting is the opposite of on before the connect starts, so the change made in the
        // middle is what the checks test.
        world.preferences.write(PrefKey::killSwitch, !on);

        startDetached("test", connection.onTryConnect());
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Authenticating); }));
        // The kill switch is changed while the connect waits at Authenticating.
        startDetached("test", connection.setKillSwitch(on));
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Connected) && settled(world); }));
        world.run(Millis(3000));
        // Three seconds after connecting, blocking follows the value set during the connect.
        QCOMPARE(world.host.outboundBlocked(), on);

        world.host.stopTunnelOutside();
        const VpnStage afterDrop = on ? VpnStage::KillSwitchActive : VpnStage::Disconnected;
        // Dropping the tunnel from outside shows the hold or "disconnected", matching the setting
        // changed during the connect.
        QVERIFY(world.runUntil([&] { return isState(connection, afterDrop) && settled(world); }));
        QCOMPARE(world.host.outboundBlocked(), on);
    }

    void aPickDuringAConnectThatFailsLeavesNothingStuck() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        // WireGuard is missing and its download never answers: the connect shows "connecting" for two minutes,
        // then fails.
        world.host.removeWireGuard();
        world.host.hangScript(QStringLiteral("Invoke-WebRequest"));
        connection.saveSelectedServer(world.server(101));
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Connecting); }));
        // 110 seconds into the two-minute wait, the connect is still running.
        world.run(Millis(110000));
        // The second pick comes shortly before the first connect fails.
        const Server second = world.server(107);
        connection.saveSelectedServer(second);
        QVERIFY(
            world.runUntil([&] { return isState(connection, VpnStage::Denied) && settled(world); }, Millis(300000)));
        QVERIFY(!connection.checkConnecting());

        world.host.installWireGuard();
        tapAndExpect(world, VpnStage::Connected);
        // The next tap connects to the server picked during the failed connect, not to the first
        // one.
        QCOMPARE(activeConfig(world), configOf(second));
    }

    void twoQuickPicksConnectTheSecond() {
        ConnectionWorld world;
        // Signs in before starting, so the connect report below has an account to be sent for.
        world.signIn();
        ConnectionController& connection = world.start();
        connectTo(world, world.server(101));
        connection.saveSelectedServer(world.server(107));
        // Only 300 ms after the first pick, so the two picks overlap.
        world.run(Millis(300));
        const Server last = world.server(111);
        connection.saveSelectedServer(last);
        // Waits until the tunnel actually runs the last server's configuration, not just until the
        // stage reads Connected.
        QVERIFY(world.runUntil([&] { return settled(world) && activeConfig(world) == configOf(last); }));
        world.run(Millis(2000));
        QCOMPARE(connection.vpnState(), VpnStage::Connected);
        QCOMPARE(activeConfig(world), configOf(last));
        QCOMPARE(connection.selectedServer()->id, last.id);
        QCOMPARE(world.preferences.textValue(PrefKey::selectedServer), QString::fromUtf8(last.toJson().toJsonText()));
        // Waits in real time for the demo service. The last report it received is a connect naming
        // server 111.
        QVERIFY(world.waitReal([&] {
            const auto reports = world.backend.service().connectionReports();
            return !reports.isEmpty() && reports.last().kind == QStringLiteral("connect") &&
                   reports.last().body.value("server_id") == QJsonValue(111);
        }));
    }

    void aMultiHopConnectRefusedInTheHoldKeepsTheHold() {
        ConnectionWorld world;
        holdWithKillSwitch(world);
        ConnectionController& connection = world.connection();
        world.preferences.write(PrefKey::multiHop, true);
        // Only one server in the multi-hop list, so every multi-hop connect is refused.
        world.preferences.write(PrefKey::multiHopServers, QJsonArray{101});
        // Two taps in a row prove the first refusal left nothing behind that changes the second.
        for (int tap = 0; tap < 2; ++tap) {
            startDetached("test", connection.onTryConnect());
            world.run(Millis(2000));
            QCOMPARE(connection.vpnState(), VpnStage::KillSwitchActive);
            QVERIFY(!connection.checkConnecting());
            QVERIFY(settled(world));
            QVERIFY(world.host.outboundBlocked());
        }
        // Each refused tap shows the same message once.
        QCOMPARE(world.ui.messages(),
                 QStringList(2, QStringLiteral("Select at least 2 servers in Settings → Multi-Hop.")));
        world.preferences.write(PrefKey::multiHop, false);
        // With multi-hop off, a plain connect works from the same hold.
        tapAndExpect(world, VpnStage::Connected);
    }

    void aQuickReconnectAfterAMultiHopDisconnectRunsOneChain() {
        ConnectionWorld world;
        LogCapture log;
        world.preferences.write(PrefKey::multiHop, true);
        world.preferences.write(PrefKey::multiHopServers, QJsonArray{101, 107, 111});
        ConnectionController& connection = world.start();
        connection.saveSelectedServer(world.server(101));
        // Waits until the first hop of three is up, then disconnects in the middle of the chain.
        QVERIFY(world.runUntil([&] { return log.contains("[MultiHop] Hop 1 connected (Germany)"); }));
        startDetached("test", connection.onTryConnect()); // disconnect, between hop 1 and hop 2
        QVERIFY(world.runUntil([&] { return isState(connection, VpnStage::Disconnected); }));
        startDetached("test", connection.onTryConnect()); // and connect again at once
        // The reconnect's chain is given up to 120 seconds on the manual clock to finish.
        QVERIFY(world.runUntil([&] { return log.contains("[MultiHop] Chain complete — exit via New York"); },
                               Millis(120000)));
        QVERIFY(world.runUntil([&] { return settled(world); }));
        world.run(Millis(10000));
        // Ten more seconds and exactly one second-hop entry and one completed chain show that the
        // interrupted chain never resumed beside the new one.
        QCOMPARE(log.matching("[MultiHop] Hop 2/3").size(), 1);
        QCOMPARE(log.matching("[MultiHop] Chain complete").size(), 1);
        QCOMPARE(connection.vpnState(), VpnStage::Connected);
        // After the chain, the exit server (111) is the selected server, and its configuration
        // runs in the tunnel.
        QCOMPARE(connection.selectedServer()->id, world.server(111).id);
        QCOMPARE(activeConfig(world), configOf(world.server(111)));
    }

    void aDisconnectDuringASwitchEndsWithTheTunnelDown_data() {
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("kill switch off") << false;
        QTest::newRow("kill switch on") << true;
    }
    void aDisconnectDuringASwitchEndsWithTheTunnelDown() {
        QFETCH(bool, killSwitch);
        ConnectionWorld world;
        world.preferences.write(PrefKey::killSwitch, killSwitch);
        ConnectionController& connection = world.start();
        connectTo(world, world.server(101));
        // Starts a switch. The screens are held as connected from here on.
        connection.saveSelectedServer(world.server(107));
        QVERIFY(connection.holdConnectedUi());
        world.run(Millis(100));
        // The tap lands 100 ms into the switch and is taken as a disconnect.
        startDetached("test", connection.onTryConnect());
        const VpnStage end = killSwitch ? VpnStage::KillSwitchActive : VpnStage::Disconnected;
        QVERIFY(world.runUntil([&] { return isState(connection, end) && settled(world); }));
        // Twenty more seconds prove the interrupted switch does not bring the tunnel back.
        world.run(Millis(20000));
        QCOMPARE(connection.vpnState(), end);
        QVERIFY(!world.host.tunnelRunning());
        QCOMPARE(world.host.outboundBlocked(), killSwitch);
        // The next tap still connects normally after the interrupted switch.
        tapAndExpect(world, VpnStage::Connected);
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestConnectionOverlap)
#include "tst_connection_overlap.moc"
