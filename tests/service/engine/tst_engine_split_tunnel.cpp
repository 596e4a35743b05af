// Excluded address ranges on the simulated Windows machine: the tunnel the engine brings up routes everything but
// them, at a connect and at a switch to another server, and only while split tunnelling is on.
#include "engine_fixture.h"
#include "log_capture.h"

#include "service/wireguard/allowed_ips_complement.h"
#include "storage/split_tunnel_settings.h"

#include <QTest>

namespace {
// Whether the running tunnel's configuration routes `address` into the tunnel.
bool routedInside(const QString& config, const QString& address) {
    QList<IpRange> tunnelled;
    for (const QString& line : config.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("AllowedIPs = ")))
            for (const QString& item : line.mid(13).split(QLatin1Char(','), Qt::SkipEmptyParts))
                tunnelled << *IpRange::parse(item.trimmed());
    return AllowedIpsComplement::subtract({*IpRange::parse(address)}, tunnelled).isEmpty();
}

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
        const SplitTunnelSettings chosen{enabled, {}, ranges};
        QVERIFY(chosen.write(f.preferences));
        QVERIFY(f.connect());
        QCOMPARE(f.engine->stage(), QStringLiteral("connected"));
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
};

QTEST_GUILESS_MAIN(EngineSplitTunnelTest)
#include "tst_engine_split_tunnel.moc"
