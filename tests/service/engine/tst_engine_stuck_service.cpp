// The tunnel service that will not stop, on the simulated Windows host: a failed `net stop` is never reported as
// "disconnected", a switch reports "connected" only when the tunnel runs the new server's configuration, and a
// client that ends before the service is opened to users still does not leave the tunnel behind.
#include "engine_fixture.h"

#include "service/vpn_stage.h"

#include <QTest>

namespace {

ProcessResult refusedStop() {
    return ProcessResult{2, QString(), QStringLiteral("The service could not be controlled in its present state.\r\n")};
}

QString runningConfig(const EngineFixture& f) {
    return f.host.tunnels.value(QStringLiteral("KorvaneVPN")).activeConfig;
}

} // namespace

class EngineStuckServiceTest : public QObject {
    Q_OBJECT

private slots:
    void serviceThatNeverStops_data() {
        QTest::addColumn<bool>("switching"); // a switch to another server, or a plain stop
        QTest::addColumn<int>("elevation");  // ElevationAnswer
        QTest::addColumn<VpnStage>("stage");
        QTest::addColumn<QString>("runningEndpoint");
        QTest::newRow("switch: the prompt replaces the old tunnel")
            << true << int(ElevationAnswer::Accept) << VpnStage::Connected << QStringLiteral("198.51.100.7");
        QTest::newRow("switch: the prompt is declined")
            << true << int(ElevationAnswer::Decline) << VpnStage::Denied << QStringLiteral("203.0.113.5");
        QTest::newRow("stop") << false << int(ElevationAnswer::Accept) << VpnStage::Connected
                              << QStringLiteral("203.0.113.5");
    }

    void serviceThatNeverStops() {
        QFETCH(bool, switching);
        QFETCH(int, elevation);
        QFETCH(VpnStage, stage);
        QFETCH(QString, runningEndpoint);
        EngineFixture f;
        f.setUpMachine(false);
        QVERIFY(f.connect(kServerConfig));
        QCOMPARE(f.engine->stage(), VpnStage::Connected);
        f.stages.clear();
        f.host.elevation = static_cast<ElevationAnswer>(elevation);
        f.host.answer(QStringLiteral("net"), {QStringLiteral("stop")}, refusedStop());

        QVERIFY(switching ? f.connect(kOtherServerConfig) : f.stop());
        ManualClock::settle();
        // "connected" only with the tunnel running the configuration asked for; never "disconnected" while a
        // tunnel runs.
        QCOMPARE(f.engine->stage(), stage);
        QVERIFY(f.host.tunnelRunning());
        QVERIFY2(runningConfig(f).contains(runningEndpoint), qPrintable(runningConfig(f)));
        QVERIFY2(!f.stages.contains(stageText(VpnStage::Disconnected)), qPrintable(f.stages.join(QLatin1Char(' '))));
        // The running tunnel keeps its watchdog: it still ends with the client.
        QVERIFY(!f.host.watchdogPids().isEmpty());
    }

    void clientEndsBeforeTheServiceIsOpenedToUsers() {
        // A first connect: the elevated set-up installs and starts the tunnel service, and only a moment later
        // grants interactive users control of it. The client ends in that moment.
        EngineFixture f;
        auto start = startTask(f.engine->startVpn(VpnConfig{kServerConfig}, false));
        ManualClock::settle();
        for (int step = 0; step < 4000 && !f.host.tunnelRunning(); ++step)
            f.clock.advance(Millis(50));
        QVERIFY(f.host.tunnelRunning());
        QVERIFY(!f.host.tunnels.value(QStringLiteral("KorvaneVPN")).sddl.contains(QLatin1String(";;;IU)")));
        f.host.endProcess(f.host.clientPid);

        QVERIFY(f.drive(start) >= 0);
        f.clock.advance(Millis(5000));
        ManualClock::settle();
        QVERIFY(!f.host.tunnelRunning());
    }
};

QTEST_GUILESS_MAIN(EngineStuckServiceTest)
#include "tst_engine_stuck_service.moc"
