// Excluded address ranges on the simulated Windows machine: the tunnel the engine brings up routes everything but
// them, at a connect, at a switch to another server and when they change while connected, and only while split
// tunnelling is on.
#include "engine_fixture.h"
#include "log_capture.h"

#include "service/wireguard/allowed_ips_complement.h"
#include "storage/split_tunnel_settings.h"

#include <QTest>

namespace {
// Whether the running tunnel's configuration routes `address` into the tunnel.
bool routedInside(const QString& config, const QString& address) {
    // Collects every range listed on the configuration's AllowedIPs lines, then removes them from
    // the single address; an empty remainder means the address is fully covered and so routed
    // inside.
    QList<IpRange> tunnelled;
    // 13 is the length of "AllowedIPs = ", so mid(13) leaves the comma-separated range list.
    for (const QString& line : config.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("AllowedIPs = ")))
            for (const QString& item : line.mid(13).split(QLatin1Char(','), Qt::SkipEmptyParts))
                tunnelled << *IpRange::parse(item.trimmed());
    return AllowedIpsComplement::subtract({*IpRange::parse(address)}, tunnelled).isEmpty();
}

// Active configuration of the tunnel the engine installs, as the simulated host holds it.
QString runningConfig(EngineFixture& f) {
    return f.host.tunnels.value(QStringLiteral("KorvaneVPN")).activeConfig;
}
} // namespace

class EngineSplitTunnelTest : public QObject {
    Q_OBJECT
private slots:
    void aConnectRoutesAllButTheExcludedRanges_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("ranges");
        QTest::addColumn<QStringList>("outside");
        QTest::addColumn<QStringList>("inside");
        const QStringList excluded{QStringLiteral("10.0.0.0/8"), QStringLiteral("192.168.1.0/24")};
        QTest::newRow("on with ranges") << true << excluded
                                        << QStringList{"10.0.0.1", "10.255.255.255", "192.168.1.20", "203.0.113.5"}
                                        << QStringList{"10.8.0.1", "9.255.255.255", "192.168.2.1", "203.0.113.4"};
        QTest::newRow("off: everything inside")
            << false << excluded << QStringList() << QStringList{"10.0.0.1", "192.168.1.20", "203.0.113.5"};
        QTest::newRow("on without ranges: everything inside")
            << true << QStringList() << QStringList() << QStringList{"10.0.0.1", "203.0.113.5"};
    }
    void aConnectRoutesAllButTheExcludedRanges() {
        QFETCH(bool, enabled);
        QFETCH(QStringList, ranges);
        QFETCH(QStringList, outside);
        QFETCH(QStringList, inside);
        EngineFixture f;
        // The settings are written to the fixture's preferences before connecting, so the engine
        // reads them at start; the middle field is left empty.
        const SplitTunnelSettings chosen{enabled, {}, ranges};
        QVERIFY(chosen.write(f.preferences));
        QVERIFY(f.connect());
        QCOMPARE(f.engine->stage(), VpnStage::Connected);
        const QString config = runningConfig(f);
        for (const QString& address : outside)
            QVERIFY2(!routedInside(config, address), qPrintable(address));
        for (const QString& address : inside)
            QVERIFY2(routedInside(config, address), qPrintable(address));
    }

    void aSwitchKeepsTheExclusionsAndTakesTheNewEndpointOut() {
        EngineFixture f;
        const SplitTunnelSettings chosen{true, {}, {QStringLiteral("10.0.0.0/8")}};
        QVERIFY(chosen.write(f.preferences));
        QVERIFY(f.connect());
        LogCapture log;
        QVERIFY(f.connect(kOtherServerConfig));
        QVERIFY(log.contains(QStringLiteral("[WG] Fast server switch successful!")));
        const QString config = runningConfig(f);
        QVERIFY(config.contains(QLatin1String("Endpoint = 198.51.100.7:51820")));
        QVERIFY(!routedInside(config, QStringLiteral("10.1.1.1")));
        QVERIFY(!routedInside(config, QStringLiteral("198.51.100.7")));
        // The first server is an address like any other now.
        QVERIFY(routedInside(config, QStringLiteral("203.0.113.5")));
    }

    void aChangeWhileConnectedReachesTheTunnelWithoutAReconnect_data() {
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("kill switch off") << false;
        QTest::newRow("kill switch on") << true;
    }
    void aChangeWhileConnectedReachesTheTunnelWithoutAReconnect() {
        QFETCH(bool, killSwitch);
        EngineFixture f;
        f.setUpMachine(false);
        QVERIFY(f.connect(kServerConfig, killSwitch));
        // The block rule names are taken before the update so the later comparison shows the
        // switch left the kill switch rules as they were; the list is empty without the kill
        // switch.
        const QStringList blockRules = f.host.killSwitchRuleNames();
        QCOMPARE(!blockRules.isEmpty(), killSwitch);
        f.stages.clear();
        LogCapture log;

        QVERIFY((SplitTunnelSettings{true, {}, {QStringLiteral("10.0.0.0/8")}}.write(f.preferences)));
        auto added = startTask(f.engine->updateSplitTunnel());
        QVERIFY(f.drive(added) >= 0);
        QCOMPARE(added.value(), std::optional<QString>(QString()));
        QVERIFY(!routedInside(runningConfig(f), QStringLiteral("10.1.1.1")));
        QVERIFY(routedInside(runningConfig(f), QStringLiteral("11.1.1.1")));
        QVERIFY(log.contains(QStringLiteral("[WG] Fast server switch successful!")));
        QCOMPARE(f.stages, (QStringList{QStringLiteral("connecting"), QStringLiteral("connected")}));
        QCOMPARE(f.host.elevationPrompts, 0);
        QCOMPARE(f.host.killSwitchRuleNames(), blockRules);

        QVERIFY((SplitTunnelSettings{false, {}, {QStringLiteral("10.0.0.0/8")}}.write(f.preferences)));
        auto turnedOff = startTask(f.engine->updateSplitTunnel());
        QVERIFY(f.drive(turnedOff) >= 0);
        QCOMPARE(turnedOff.value(), std::optional<QString>(QString()));
        QVERIFY(runningConfig(f).contains(QLatin1String("AllowedIPs = 0.0.0.0/0\n")));
        QCOMPARE(f.engine->stage(), VpnStage::Connected);
    }

    void withoutATunnelAChangeRunsNothing_data() {
        QTest::addColumn<bool>("connectedBefore");
        QTest::newRow("never connected") << false;
        QTest::newRow("after a disconnect") << true;
    }
    // With no tunnel up, whether never connected or after a stop, the update runs no command,
    // publishes no stage and returns an empty string.
    void withoutATunnelAChangeRunsNothing() {
        QFETCH(bool, connectedBefore);
        EngineFixture f;
        f.setUpMachine(false);
        if (connectedBefore) {
            QVERIFY(f.connect());
            QVERIFY(f.stop());
        }
        // Cleared so only what the update does is compared below.
        f.host.commandLog.clear();
        f.stages.clear();
        QVERIFY((SplitTunnelSettings{true, {}, {QStringLiteral("10.0.0.0/8")}}.write(f.preferences)));
        auto probe = startTask(f.engine->updateSplitTunnel());
        QVERIFY(f.drive(probe) >= 0);
        QCOMPARE(probe.value(), std::optional<QString>(QString()));
        QCOMPARE(f.host.commandLog, QList<QStringList>());
        QCOMPARE(f.stages, QStringList());
        QVERIFY(!f.host.tunnelRunning());
    }

    // The service refuses to restart and the fresh start's prompt is declined, so the update
    // returns a non-empty message and the stage is no longer connected.
    void aTunnelThatCannotComeBackIsReported() {
        EngineFixture f;
        f.setUpMachine(false);
        QVERIFY(f.connect());
        // The service refuses to start again, and the user declines the prompt of a fresh start.
        f.host.answer(QStringLiteral("net"), {QStringLiteral("start")},
                      ProcessResult{2, QString(), QStringLiteral("busy")});
        f.host.elevation = ElevationAnswer::Decline;
        QVERIFY((SplitTunnelSettings{true, {}, {QStringLiteral("10.0.0.0/8")}}.write(f.preferences)));
        auto probe = startTask(f.engine->updateSplitTunnel());
        QVERIFY(f.drive(probe) >= 0);
        QVERIFY(!probe.value().value_or(QString()).isEmpty());
        QVERIFY(f.engine->stage() != VpnStage::Connected);
    }
};

QTEST_GUILESS_MAIN(EngineSplitTunnelTest)
#include "tst_engine_split_tunnel.moc"
