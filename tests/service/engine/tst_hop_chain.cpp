// A multi-hop walk on the real engine (simulated Windows host): it follows the engine's stages from hop 1's
// connect to the last hop, and a cancel or a hop 1 that never comes up ends it without a switch.

#include "engine_fixture.h"

#include "service/engine/hop_chain.h"
#include "service/vpn_stage.h"

#include <QTest>

namespace {
const QString kThirdServerConfig =
    QString(kServerConfig).replace(QStringLiteral("203.0.113.5"), QStringLiteral("192.0.2.44"));

/// What the walk told its owner, in order.
struct StepLog {
    QStringList steps;
    explicit StepLog(HopChain& chain) {
        QObject::connect(&chain, &HopChain::hopOneUp, &chain, [this] { steps << "up"; });
        QObject::connect(&chain, &HopChain::movingTo, &chain,
                         [this](int hop) { steps << QString("moving %1").arg(hop); });
        QObject::connect(&chain, &HopChain::reached, &chain,
                         [this](int hop) { steps << QString("reached %1").arg(hop); });
        QObject::connect(&chain, &HopChain::unreachable, &chain,
                         [this](int hop) { steps << QString("unreachable %1").arg(hop); });
    }
};

std::vector<HopChain::Hop> threeHops() {
    return {{VpnConfig{kServerConfig}, "Germany"},
            {VpnConfig{kOtherServerConfig}, "United States"},
            {VpnConfig{kThirdServerConfig}, "New York"}};
}
} // namespace

class HopChainTest : public QObject {
    Q_OBJECT
private slots:
    void walksFromHopOnesConnectToTheLastHop() {
        EngineFixture f;
        f.setUpMachine(false);
        int killSwitchQuestions = 0;
        HopChain chain(*f.engine, f.clock, threeHops(), [&] { return ++killSwitchQuestions, false; });
        StepLog log(chain);
        auto walk = startTask(chain.run());
        QVERIFY(f.connect(kServerConfig)); // hop 1: the owner's own connect, begun after the walk
        QVERIFY(f.drive(walk) >= 0);
        QCOMPARE(*walk.value(), HopChain::Outcome::Complete);
        QCOMPARE(log.steps, (QStringList{"up", "moving 2", "reached 2", "moving 3", "reached 3"}));
        QCOMPARE(killSwitchQuestions, 2);
        QCOMPARE(f.engine->stage(), VpnStage::Connected);
        QCOMPARE(f.host.tunnels.first().activeConfig.trimmed(), kThirdServerConfig.trimmed());
    }

    void endsWithoutASwitchWhenHopOneIsNotUp_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<HopChain::Outcome>("outcome");
        QTest::addColumn<qint64>("endsAtMs");
        // A cancel ends the wait at once, long before its limit.
        QTest::newRow("cancelled") << true << HopChain::Outcome::Cancelled << qint64(1000);
        QTest::newRow("limit passes") << false << HopChain::Outcome::HopOneNotUp << qint64(60000);
    }
    void endsWithoutASwitchWhenHopOneIsNotUp() {
        QFETCH(bool, cancel);
        QFETCH(HopChain::Outcome, outcome);
        QFETCH(qint64, endsAtMs);
        EngineFixture f;
        f.setUpMachine(false);
        HopChain chain(*f.engine, f.clock, threeHops(), [] { return false; });
        StepLog log(chain);
        const qint64 start = f.clock.elapsedMs();
        auto walk = startTask(chain.run());
        f.clock.advance(Millis(1000));
        QVERIFY(!walk.done());
        if (cancel)
            chain.cancel();
        QVERIFY(f.drive(walk, 120000) >= 0);
        QCOMPARE(*walk.value(), outcome);
        QCOMPARE(f.clock.elapsedMs() - start, endsAtMs);
        QVERIFY(log.steps.isEmpty());
        QVERIFY(!f.host.tunnelRunning());
    }
};

QTEST_MAIN(HopChainTest)
#include "tst_hop_chain.moc"
