// One table of scenarios that every tunnel engine must pass: the Windows engine on the simulated Windows host
// (manual clock), the Linux engine against the real korvane-tunnel-helper in private network namespaces (real
// time; needs root with CAP_NET_ADMIN, KORVANE_SKIP_NETNS=1 skips those rows).

#include "engine_fixture.h"
#include "log_capture.h"
#include "netns_lab.h"

#include "service/engine/linux/linux_wireguard_engine.h"
#include "service/vpn_stage.h"
#include "core/clock.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace {

/// An engine and the machine behind it, seen the same way for both platforms.
class Harness {
public:
    // Scenarios use a harness only through these members, so each one must behave the same on both
    // platforms.
    virtual ~Harness() = default;
    virtual VpnEngine& engine() = 0;
    /// Lets time pass until `done` or `limitMs`; the time it took, or -1.
    virtual qint64 drive(const std::function<bool()>& done, qint64 limitMs) = 0;
    // Server 0 and server 1 give two different configurations for the same tunnel.
    virtual QString config(int server) const = 0;
    virtual bool tunnelUp() const = 0;
    /// Traffic outside the tunnel is blocked.
    virtual bool blocked() const = 0;
    /// The tunnel goes away outside the client.
    virtual void dropTunnel() = 0;

    // Names of the stages received since `listen`, in arrival order.
    QStringList stages;

    // Must run after the engine exists. The subscription is kept as a member so that it stays
    // connected for the whole test.
    void listen() {
        m_subscription = engine().vpnStageSnapshot();
        QObject::connect(m_subscription.get(), &StageSubscription::stage, m_subscription.get(), [this](VpnStage stage) {
            // "authenticating" is the Windows engine's own step between connecting and connected.
            if (stage != VpnStage::Authenticating)
                stages << QString(stageText(stage));
        });
    }
    // The 60 s default leaves room for the Linux harness, which runs in real time.
    template <typename T> bool finish(const TaskProbe<T>& probe, qint64 limitMs = 60000) {
        return drive([&probe] { return probe.done(); }, limitMs) >= 0;
    }
    // A negative server sends an empty configuration; the denied scenario relies on this.
    bool start(int server, bool killSwitch = false) {
        return finish(startTask(engine().startVpn(VpnConfig{server < 0 ? QString() : config(server)}, killSwitch)));
    }
    bool stop(bool keep = false) { return finish(startTask(engine().stopVpn(keep))); }
    /// Lets queued stage deliveries arrive.
    void settle() {
        // The condition is never true, so this always lets the full 100 ms pass and returns -1.
        drive([] { return false; }, 100);
    }

private:
    std::unique_ptr<StageSubscription> m_subscription;
};

class WindowsHarness : public Harness {
public:
    // The machine set-up connects and stops once and then clears the stages. Subscribing only
    // afterwards means the recorded stages start from the scenario itself.
    WindowsHarness() {
        m_world.setUpMachine(true);
        listen();
    }
    VpnEngine& engine() override { return *m_world.engine; }
    // Steps the manual clock 50 ms at a time, settling queued work before and after, the same way
    // as `EngineFixture::drive`.
    qint64 drive(const std::function<bool()>& done, qint64 limitMs) override {
        const qint64 start = m_world.clock.elapsedMs();
        ManualClock::settle();
        while (!done() && m_world.clock.elapsedMs() - start < limitMs)
            m_world.clock.advance(Millis(50));
        ManualClock::settle();
        return done() ? m_world.clock.elapsedMs() - start : -1;
    }
    // Any server other than 0 gets the second configuration.
    QString config(int server) const override { return server == 0 ? kServerConfig : kOtherServerConfig; }
    bool tunnelUp() const override { return m_world.host.tunnelRunning(); }
    bool blocked() const override { return m_world.host.outboundBlocked(); }
    void dropTunnel() override { m_world.host.stopTunnelOutside(); }

private:
    EngineFixture m_world;
};

class LinuxHarness : public Harness {
public:
    // The namespaces and the helper must be up before the engine is built, because its client
    // connects to the helper's socket. On false, `error()` explains why.
    bool setUp() {
        if (!m_lab.setUp() || !m_lab.startHelper())
            return false;
        m_engine = std::make_unique<LinuxWireguardEngine>(
            *m_clock, std::make_unique<TunnelHelperClient>(*m_clock, m_lab.socketPath(), m_lab.interfaceName()));
        listen();
        return true;
    }
    QString error() const { return m_lab.error() + m_lab.helperLog(); }
    VpnEngine& engine() override { return *m_engine; }
    // Real time passes here. `qWait` also processes events, so the engine's asynchronous work can
    // progress between checks.
    qint64 drive(const std::function<bool()>& done, qint64 limitMs) override {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done() && elapsed.elapsed() < limitMs)
            QTest::qWait(10);
        return done() ? elapsed.elapsed() : -1;
    }
    QString config(int server) const override { return m_lab.clientConfig(server); }
    bool tunnelUp() const override { return m_lab.tunnelIndex() >= 0; }
    // Blocked means the first server's underlay address cannot be pinged from outside the tunnel.
    bool blocked() const override { return !m_lab.ping(m_lab.serverUnderlay(0)); }
    // Deletes the interface inside the client namespace without going through the engine.
    void dropTunnel() override {
        m_lab.inClient({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("delete"), m_lab.interfaceName()});
    }

private:
    std::unique_ptr<Clock> m_clock = makeSystemClock();
    NetnsLab m_lab;
    std::unique_ptr<LinuxWireguardEngine> m_engine;
};

// The stages of a connect from idle, in order.
const QStringList kFreshStart{QStringLiteral("prepare"), QStringLiteral("connecting"), QStringLiteral("connected")};

using Scenario = std::function<void(Harness&)>;

// The table is rebuilt on each call. QMap keys come out sorted, so rows run in alphabetical order
// and are looked up by name.
QMap<QString, Scenario> scenarios() {
    QMap<QString, Scenario> table;
    table.insert(QStringLiteral("connect and stop"), [](Harness& h) {
        QVERIFY(h.start(0));
        QCOMPARE(h.engine().stage(), VpnStage::Connected);
        QVERIFY(h.engine().isConnected());
        QVERIFY(h.tunnelUp());
        QVERIFY(h.stop());
        h.settle();
        QCOMPARE(h.stages, kFreshStart + QStringList{QStringLiteral("disconnected")});
        QVERIFY(!h.tunnelUp());
        QVERIFY(!h.blocked());
    });
    table.insert(QStringLiteral("hold the kill switch through a stop, then release it"), [](Harness& h) {
        QVERIFY(h.start(0, true));
        QCOMPARE(h.engine().stage(), VpnStage::Connected);
        QVERIFY(h.blocked());
        QVERIFY(h.stop(true));
        // A stop that keeps the kill switch ends in KillSwitchActive, with the tunnel gone and
        // traffic still blocked.
        QCOMPARE(h.engine().stage(), VpnStage::KillSwitchActive);
        QVERIFY(!h.engine().isConnected());
        QVERIFY(!h.tunnelUp());
        QVERIFY(h.blocked());
        auto blocking = startTask(h.engine().isKillSwitchBlocking());
        QVERIFY(h.finish(blocking));
        QCOMPARE(blocking.value(), std::optional<bool>(true));
        // Releasing the kill switch removes the block and moves the stage to Disconnected.
        QVERIFY(h.finish(startTask(h.engine().updateKillSwitch(false))));
        QCOMPARE(h.engine().stage(), VpnStage::Disconnected);
        QVERIFY(!h.blocked());
    });
    table.insert(QStringLiteral("switch to another server in place"), [](Harness& h) {
        QVERIFY(h.start(0));
        h.settle();
        h.stages.clear();
        QVERIFY(h.start(1));
        h.settle();
        // A switch in place goes straight from connecting to connected, with no prepare and no
        // disconnected stage.
        QCOMPARE(h.stages, (QStringList{QStringLiteral("connecting"), QStringLiteral("connected")}));
        QVERIFY(h.tunnelUp());
    });
    table.insert(QStringLiteral("an empty configuration while connected ends denied"), [](Harness& h) {
        QVERIFY(h.start(0));
        // The start still finishes even though the configuration is empty; the outcome shows in
        // the Denied stage and the missing tunnel.
        QVERIFY(h.start(-1));
        QCOMPARE(h.engine().stage(), VpnStage::Denied);
        QVERIFY(!h.tunnelUp());
    });
    table.insert(QStringLiteral("the same start while busy returns at once"), [](Harness& h) {
        auto first = startTask(h.engine().startVpn(VpnConfig{h.config(0)}, false));
        QVERIFY(h.engine().isBusy());
        // The identical second start is already done before any time is driven.
        auto second = startTask(h.engine().startVpn(VpnConfig{h.config(0)}, false));
        QVERIFY(second.done());
        QVERIFY(h.finish(first));
        h.settle();
        // Only one set of fresh-start stages appears, so the second start added none.
        QCOMPARE(h.stages, kFreshStart);
    });
    table.insert(QStringLiteral("a stop during a start wins"), [](Harness& h) {
        auto start = startTask(h.engine().startVpn(VpnConfig{h.config(0)}, false));
        // The stop is started before the start finishes; the stop prevails, so the engine ends
        // Disconnected and connected is never reported.
        auto stop = startTask(h.engine().stopVpn(false));
        QVERIFY(h.finish(start));
        QVERIFY(h.finish(stop));
        QCOMPARE(h.engine().stage(), VpnStage::Disconnected);
        QVERIFY(!h.tunnelUp());
        QVERIFY(!h.stages.contains(QStringLiteral("connected")));
    });
    // One row for each kill switch setting.
    for (const bool killSwitch : {false, true}) {
        table.insert(QStringLiteral("a dropped tunnel is noticed within 5 s, kill switch %1")
                         .arg(killSwitch ? QStringLiteral("on") : QStringLiteral("off")),
                     [killSwitch](Harness& h) {
                         QVERIFY(h.start(0, killSwitch));
                         // Capture starts after the connect, so only messages from the drop are
                         // searched.
                         LogCapture log;
                         h.dropTunnel();
                         const QString noticed =
                             QStringLiteral("[WG] Connection dropped (killSwitch=%1)")
                                 .arg(killSwitch ? QStringLiteral("true") : QStringLiteral("false"));
                         QVERIFY(h.drive([&] { return log.contains(noticed); }, 5000) >= 0);
                         const VpnStage held = killSwitch ? VpnStage::KillSwitchActive : VpnStage::Disconnected;
                         // The stop itself runs its tools.
                         QVERIFY(h.drive([&] { return h.engine().stage() == held; }, 30000) >= 0);
                         QCOMPARE(h.blocked(), killSwitch);
                     });
    }
    return table;
}

} // namespace

class EngineContractTest : public QObject {
    Q_OBJECT

private slots:
    void contract_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("scenario");
        // Every platform is crossed with every scenario. Linux rows are always listed, even when
        // they end up skipped.
        for (const QString& platform : {QStringLiteral("windows"), QStringLiteral("linux")})
            for (const QString& scenario : scenarios().keys())
                QTest::addRow("%s: %s", qPrintable(platform), qPrintable(scenario)) << platform << scenario;
    }

    void contract() {
        QFETCH(QString, platform);
        QFETCH(QString, scenario);
        std::unique_ptr<Harness> harness;
        if (platform == QLatin1String("windows")) {
            harness = std::make_unique<WindowsHarness>();
        } else {
            // An explicit skip request skips the row; any other reason the lab is unavailable
            // fails the row.
            if (NetnsLab::skipRequested())
                QSKIP("KORVANE_SKIP_NETNS=1");
            const QString reason = NetnsLab::unavailableReason();
            if (!reason.isEmpty())
                QFAIL(qPrintable(reason + QStringLiteral(" (set KORVANE_SKIP_NETNS=1 to skip these rows)")));
            auto linux = std::make_unique<LinuxHarness>();
            QVERIFY2(linux->setUp(), qPrintable(linux->error()));
            harness = std::move(linux);
        }
        // The name comes from the same table, so the lookup always finds a scenario.
        scenarios().value(scenario)(*harness);
    }
};

QTEST_GUILESS_MAIN(EngineContractTest)
#include "tst_engine_contract.moc"
