// The home page's IP line against the demo service: how often it asks, and which answer it shows.
#include "connection_world.h"
#include "controller/public_ip_line.h"
#include "service/vpn_stage.h"

namespace {
// Counts only the recorded requests whose target is "ip". The tests compare this count rather than
// the line's text, because a repeat lookup that returns the same address leaves the text
// unchanged.
int ipLookups(ConnectionWorld& world) {
    int count = 0;
    for (const demo::RecordedRequest& request : world.backend.service().requests())
        count += request.target == QLatin1String("ip") ? 1 : 0;
    return count;
}
} // namespace

class TestPublicIpLine : public QObject {
    Q_OBJECT
private slots:
    // One request per change of the connection state, none from redraws in between until 30 seconds have passed.
    void asksOnStateChangesAndAtMostEvery30Seconds() {
        ConnectionWorld world;
        world.backend.service().setPublicAddress(QStringLiteral("198.51.100.7"));
        ConnectionController& connection = world.start();
        PublicIpLine line(connection, world.clock);
        QCOMPARE(line.text(), QStringLiteral("IP: ..."));
        // Clearing here means lookups caused by start() and by the line's construction are not
        // counted. The count below then starts from the connect alone.
        world.backend.service().clearRequests();
        world.states.clear();

        connection.saveSelectedServer(world.server(101));
        QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::Connected; }));
        QCOMPARE(world.states, (QStringList{"prepare", "connecting", "authenticating", "connected"}));
        // Four lookups, one for each of the four states listed above. The answer is awaited with
        // waitReal rather than with run.
        QVERIFY(world.waitReal([&] { return ipLookups(world) == 4 && line.hasAnswer(); }));
        QCOMPARE(line.text(), QStringLiteral("IP: 198.51.100.7"));

        // The page redraws every second while the running time shows.
        for (int second = 1; second <= 29; ++second) {
            world.run(Millis(1000));
            line.refreshIfDue();
        }
        // A predicate that never holds simply waits 200 ms, so any stray lookup has time to be
        // recorded. The count of 4 then shows that none of the 29 redraws asked.
        world.waitReal([] { return false; }, 200);
        QCOMPARE(ipLookups(world), 4);
        // The 30th second reaches the 30-second mark. Calling refreshIfDue twice checks that the
        // second call starts no further lookup, so the count reaches 5 and not 6.
        world.run(Millis(1000));
        line.refreshIfDue();
        line.refreshIfDue();
        QVERIFY(world.waitReal([&] { return ipLookups(world) == 5; }));
        world.waitReal([] { return false; }, 200);
        QCOMPARE(ipLookups(world), 5);
    }

    // The last address stays while a newer lookup runs; an answer overtaken by a newer lookup is dropped.
    void keepsTheLastAddressAndDropsOvertakenAnswers() {
        ConnectionWorld world;
        demo::DemoService& service = world.backend.service();
        service.setPublicAddress(QStringLiteral("203.0.113.1"));
        ConnectionController& connection = world.start();
        PublicIpLine line(connection, world.clock);
        QStringList shown;
        connect(&line, &PublicIpLine::textChanged, this, [&](const QString& text) { shown << text; });
        line.lookUp();
        QVERIFY(world.waitReal([&] { return line.hasAnswer(); }));

        // A 200 answer carrying a different address, delayed 400 ms and used only once (times =
        // 1), makes the next lookup slow enough for a newer one to overtake it.
        demo::Fault slow = demo::Fault::answer(200, R"({"query":"192.0.2.99"})");
        slow.delayMs = 400;
        slow.times = 1;
        service.setFault(QStringLiteral("ip"), slow);
        line.lookUp();
        // After 100 ms the slow lookup is still pending, and the last known address is still
        // shown.
        world.waitReal([] { return false; }, 100);
        QCOMPARE(line.text(), QStringLiteral("IP: 203.0.113.1"));

        service.setPublicAddress(QStringLiteral("203.0.113.2"));
        // The fault was used up by the slow lookup, so this lookup gets the new address without
        // delay and answers first.
        line.lookUp();
        QVERIFY(world.waitReal([&] { return line.text() == QLatin1String("IP: 203.0.113.2"); }));
        // 700 ms is long enough for the delayed 400 ms answer to arrive. The text must still show
        // the newer address.
        world.waitReal([] { return false; }, 700);
        QCOMPARE(line.text(), QStringLiteral("IP: 203.0.113.2"));
        // shown records every textChanged emission. Only two addresses means the overtaken answer
        // was never shown, not even briefly.
        QCOMPARE(shown, (QStringList{"IP: 203.0.113.1", "IP: 203.0.113.2"}));
    }

    void unreachableLookupShowsAnEmptyAddress() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        // A 503 on "ip" still counts as an answer (hasAnswer turns true). The text then becomes
        // "IP: " with an empty address instead of staying at "IP: ...".
        world.backend.service().setFault(QStringLiteral("ip"), demo::Fault::answer(503));
        PublicIpLine line(connection, world.clock);
        line.lookUp();
        QVERIFY(world.waitReal([&] { return line.hasAnswer(); }));
        QCOMPARE(line.text(), QStringLiteral("IP: "));
    }
};

QTEST_GUILESS_MAIN(TestPublicIpLine)
#include "tst_public_ip_line.moc"
