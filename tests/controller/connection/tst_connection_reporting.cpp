// Connect and disconnect reports to the demo service.

#include "connection_world.h"
#include "log_capture.h"

#include "service/vpn_stage.h"

namespace {
void connectTo(ConnectionWorld& world, const Server& server) {
    world.connection().saveSelectedServer(server);
    QVERIFY(world.runUntil([&] { return world.connection().vpnState() == VpnStage::Connected; }));
}

QList<demo::RecordedRequest> reportRequests(ConnectionWorld& world, const QString& kind) {
    QList<demo::RecordedRequest> matching;
    for (const demo::RecordedRequest& request : world.backend.service().requests()) {
        if (request.target == QStringLiteral("api/connection/") + kind)
            matching.append(request);
    }
    return matching;
}
} // namespace

class TestConnectionReporting : public QObject {
    Q_OBJECT
private slots:
    void aGuestSendsNothing() {
        ConnectionWorld world;
        LogCapture log;
        world.start();
        connectTo(world, world.server(101));
        startDetached("test", world.connection().onTryConnect());
        world.run(Millis(3000));
        QVERIFY(log.count("[Analytics] Skip connect log — no auth token") >= 1);
        QVERIFY(reportRequests(world, "connect").isEmpty());
        QVERIFY(reportRequests(world, "disconnect").isEmpty());
    }

    void connectAndDisconnectBodies() {
        ConnectionWorld world;
        world.signIn();
        world.start();
        const Server textId = world.server(104); // the catalogue sends this id as the text "104"
        QVERIFY(textId.id.isString());
        // One report when the connect starts, one when it is up; the second id is the one kept. The first is
        // answered before the tunnel can come up (the clock stands still), however slow the machine is.
        world.connection().saveSelectedServer(textId);
        QVERIFY(world.waitReal([&] { return world.connection().connectionId() == 1; }));
        QVERIFY(world.runUntil([&] { return world.connection().vpnState() == VpnStage::Connected; }));
        QVERIFY(world.waitReal([&] { return world.connection().connectionId() == 2; }));
        const QJsonObject connect = world.backend.service().connectionReports().first().body;
        QCOMPARE(connect.value("server_id"), QJsonValue(104));
        QCOMPARE(connect.value("platform").toString(), reportPlatform());
        QCOMPARE(connect.value("device_id").toString(), *world.device.id);
        QCOMPARE(connect.value("device_name").toString(), world.device.name);
        QCOMPARE(connect.value("country_name").toString(), QStringLiteral("Germany"));

        const qint64 id = *world.connection().connectionId();
        startDetached("test", world.connection().onTryConnect());
        QVERIFY(world.runUntil([&] { return world.reportsOf("disconnect") == 1; }));
        const QJsonObject disconnect = world.backend.service().connectionReports().last().body;
        QCOMPARE(disconnect, (QJsonObject{{"connection_id", id}, {"device_id", *world.device.id}}));
        QVERIFY(!world.connection().connectionId());
    }

    void aTextConnectionIdIsReadAsAnInteger() {
        ConnectionWorld world;
        world.signIn();
        world.backend.service().setFault("api/connection/connect",
                                         demo::Fault::answer(200, R"({"data":{"connection_id":"42"}})"));
        world.start();
        connectTo(world, world.server(101));
        QVERIFY(world.waitReal([&] { return world.connection().connectionId() == 42; }));
    }

    void unansweredReportsEndAtTheirLimits() {
        ConnectionWorld world;
        world.signIn();
        world.backend.service().setFault("api/connection/connect", demo::Fault::hangForever());
        world.backend.service().setFault("api/connection/disconnect", demo::Fault::hangForever());
        LogCapture log;
        world.start();
        const QDateTime tapped = world.clock.now();
        world.connection().saveSelectedServer(world.server(101));
        const QString connectTimedOut = QStringLiteral("[Analytics] Connect log failed: 408 timeout");
        QVERIFY(world.runUntil([&] { return log.contains(connectTimedOut); }));
        QVERIFY(qAbs(tapped.msecsTo(world.clock.now()) - 15000) <= 50);
        QVERIFY(world.connection().analyticsRetryPending());

        QVERIFY(world.runUntil([&] { return world.connection().vpnState() == VpnStage::Connected; }));
        world.run(Millis(30000)); // the connect reports started so far have all timed out
        startDetached("test", world.connection().onTryConnect());
        // The disconnect report goes out when the state reaches "disconnected".
        QVERIFY(world.runUntil([&] { return world.connection().vpnState() == VpnStage::Disconnected; }));
        const QDateTime disconnected = world.clock.now();
        QVERIFY(world.runUntil([&] { return log.contains("[Analytics] Disconnect log failed: 408"); }));
        QVERIFY(qAbs(disconnected.msecsTo(world.clock.now()) - 12000) <= 50);
    }

    void aFailingBackendGetsExactlyEightRetries() {
        ConnectionWorld world;
        world.signIn();
        world.backend.service().setFault("api/connection/connect", demo::Fault::answer(500, "{}"));
        LogCapture log;
        world.start();
        connectTo(world, world.server(101));
        // Each round waits in real time for the answer that schedules the next retry, so a slow machine only makes
        // the rounds longer; an answer that comes late may move a retry into the next round.
        const QString eighth = QStringLiteral("[Analytics] Retry connect log (#8)");
        for (int round = 0; round < 30 && !log.contains(eighth); ++round) {
            QVERIFY(world.waitReal([&] { return world.connection().analyticsRetryPending(); }));
            world.run(Millis(5100));
        }
        QVERIFY(log.contains(eighth));
        // Every report sent so far has had its answer.
        QVERIFY(world.waitReal([&] {
            return log.matching(QStringLiteral("[Analytics] Connect log failed: 500")).size() ==
                   log.matching(QStringLiteral("[Analytics] POST api/connection/connect")).size();
        }));
        world.run(Millis(10000));
        world.waitReal([&] { return false; }, 300);
        QVERIFY(log.contains("[Analytics] Retry connect log (#8)"));
        QVERIFY(!log.contains("[Analytics] Retry connect log (#9)"));
        QCOMPARE(world.connection().analyticsRetryCount(), 8);
        QVERIFY(!world.connection().analyticsRetryPending());
    }

    void aDisconnectResetsTheRetries() {
        ConnectionWorld world;
        world.signIn();
        world.backend.service().setFault("api/connection/connect", demo::Fault::answer(500, "{}"));
        world.start();
        connectTo(world, world.server(101));
        // A late answer may move the retry on by a round (see above).
        for (int round = 0; round < 10 && world.connection().analyticsRetryCount() < 1; ++round) {
            QVERIFY(world.waitReal([&] { return world.connection().analyticsRetryPending(); }));
            world.run(Millis(5100));
        }
        QVERIFY(world.connection().analyticsRetryCount() >= 1);
        // Disconnect once the retry has failed too, so no connect report is in flight.
        QVERIFY(world.waitReal([&] { return world.connection().analyticsRetryPending(); }));
        startDetached("test", world.connection().onTryConnect());
        QVERIFY(world.runUntil([&] { return world.connection().vpnState() == VpnStage::Disconnected; }));
        QCOMPARE(world.connection().analyticsRetryCount(), 0);
        QVERIFY(!world.connection().analyticsRetryPending());
        QVERIFY(world.waitReal([&] { return world.reportsOf("disconnect") == 1; }));
    }
};

QTEST_MAIN(TestConnectionReporting)
#include "tst_connection_reporting.moc"
