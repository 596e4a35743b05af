// The multi-hop chain end to end, and look-ups by a stored id.

#include "connection_world.h"
#include "log_capture.h"

#include "service/vpn_stage.h"

#include <QJsonArray>

namespace {
// Writes the multi-hop settings before start so the controller reads them. Saving the first hop's
// server then starts the chain 101 → 107 → 111. Returns once hop 1 is logged as connected;
// runUntil's result is not checked here, and callers check the log themselves.
ConnectionController& startChain(ConnectionWorld& world, LogCapture& log) {
    world.preferences.write(PrefKey::multiHop, QStringLiteral("true")); // the text form counts as on
    world.preferences.write(PrefKey::multiHopServers, QJsonArray{101, 107, 111});
    ConnectionController& connection = world.start();
    connection.saveSelectedServer(world.server(101));
    world.runUntil([&] { return log.contains("[MultiHop] Hop 1 connected (Germany)"); });
    return connection;
}
} // namespace

class TestMultiHop : public QObject {
    Q_OBJECT
private slots:
    void aThreeHopChainReachesItsExitLookingConnectedThroughout() {
        ConnectionWorld world;
        LogCapture log;
        ConnectionController& connection = startChain(world, log);
        QVERIFY(log.contains("[MultiHop] Starting chain Germany → United States → New York"));
        const QDateTime hopOneAt = *connection.connectionStartTime();
        // Clearing states here records only the writes made during hops 2 and 3.
        world.states.clear();
        QVERIFY(world.runUntil([&] { return log.contains("[MultiHop] Chain complete — exit via New York"); }));
        world.run(Millis(4000));
        // Either no write at all or a single "connected" is allowed, so the screens never pass
        // through another stage between hops.
        QVERIFY(world.states.isEmpty() || world.states == QStringList{"connected"});
        QCOMPARE(connection.vpnState(), VpnStage::Connected);
        // The start time stays the one taken at hop 1. The selected server and the running tunnel
        // config become the exit's, server 111.
        QCOMPARE(*connection.connectionStartTime(), hopOneAt);
        QCOMPARE(connection.selectedServer()->id, world.server(111).id);
        QCOMPARE(world.host.tunnels.first().activeConfig.trimmed(),
                 world.server(111).wireguardConfiguration->trimmed());
        QVERIFY(!connection.multiHopRunning() && !connection.isSwitchingServer());
    }

    void anUnreachableHopStopsTheChain() {
        ConnectionWorld world;
        LogCapture log;
        ConnectionController& connection = startChain(world, log);
        // Hop 2's tunnel never comes up: neither the fast switch nor the fresh start behind it gets anywhere.
        world.host.hang("net", {"start"});
        world.host.elevation = ElevationAnswer::Hang;
        // multiHopRunning turns false when the chain gives up. Ninety simulated seconds cover both
        // hung attempts on hop 2.
        QVERIFY(world.runUntil([&] { return !connection.multiHopRunning(); }, Millis(90000)));
        QCOMPARE(world.ui.messages(), QStringList{"Could not reach United States. Staying on previous hop."});
        QCOMPARE(world.ui.snackBars.first().title, QStringLiteral("Multi-Hop"));
        QVERIFY(log.contains("[MultiHop] Hop 2 FAILED (United States)"));
        // No "Hop 3/3" line shows the chain stopped at the failed hop.
        QVERIFY(log.matching("Hop 3/3").isEmpty());
        QCOMPARE(connection.selectedServer()->id, world.server(107).id);
    }

    void aDisconnectBetweenHopsCancelsTheChain() {
        ConnectionWorld world;
        LogCapture log;
        ConnectionController& connection = startChain(world, log);
        // Tapping while hop 1 is up cancels the chain before hop 2 starts.
        startDetached("test", connection.onTryConnect());
        QVERIFY(world.runUntil([&] { return log.contains("[MultiHop] Cancelled before hop 2"); }));
        // The extra 3.1 s lets the disconnect finish, so the connected hold is released and the
        // tunnel is down.
        world.run(Millis(3100));
        QCOMPARE(connection.vpnState(), VpnStage::Disconnected);
        QVERIFY(!connection.holdConnectedUi());
        QVERIFY(log.matching("Hop 2/3").isEmpty());
        QVERIFY(!world.host.tunnelRunning());
    }

    // Each row is a chain that is refused before any connect: fewer than two hops, an id missing
    // from the catalogue (999), and a server with no configuration (122).
    void aChainThatCannotBeMadeRefusesTheConnect_data() {
        QTest::addColumn<QJsonArray>("hops");
        QTest::addColumn<QString>("message");
        QTest::newRow("one hop") << QJsonArray{101} << "Select at least 2 servers in Settings → Multi-Hop.";
        QTest::newRow("unknown server") << QJsonArray{101, 999}
                                        << "Hop server not found. Open Multi-Hop settings and re-select servers.";
        QTest::newRow("no configuration") << QJsonArray{101, 122} << "No VPN config for France. Pick another server.";
    }
    void aChainThatCannotBeMadeRefusesTheConnect() {
        QFETCH(QJsonArray, hops);
        QFETCH(QString, message);
        ConnectionWorld world;
        world.preferences.write(PrefKey::multiHop, true);
        world.preferences.write(PrefKey::multiHopServers, hops);
        ConnectionController& connection = world.start();
        connection.saveSelectedServer(world.server(101));
        world.run(Millis(1000));
        QCOMPARE(world.ui.messages(), QStringList{message});
        QCOMPARE(world.ui.snackBars.first().title, QStringLiteral("Multi-Hop"));
        // A refusal leaves no connect in flight and no skip-pin active. "disconnected" is the only
        // state written.
        QVERIFY(!connection.connectInFlight());
        QVERIFY(!connection.skipPinActive());
        QCOMPARE(world.states, QStringList{"disconnected"});
    }

    // The seed holds two servers whose ids are texts: "12" and "abc". "12" must be found as the
    // integer 12.
    void findServerByIdReadsTextIdsAsDecimal() {
        demo::Seed seed = demo::Seed::builtIn();
        QJsonObject twelve = seed.servers.first().toObject();
        twelve["id"] = "12";
        QJsonObject letters = twelve;
        letters["id"] = "abc";
        seed.servers = QJsonArray{letters, twelve};
        ConnectionWorld world(seed);
        world.start();
        const Server found = world.server(12);
        QCOMPARE(found.id, QJsonValue("12"));
        // 0xabc is 2748. No look-up by 0, 12 or 2748 may return the "abc" server, so text ids are
        // read only as decimal.
        for (qint64 id : {0, 12, 0xabc})
            QVERIFY(!world.connection()._findServerById(id) || world.connection()._findServerById(id)->id != "abc");
    }
};

QTEST_MAIN(TestMultiHop)
#include "tst_multihop.moc"
