// A kill switch change that cannot be made reaches the user: the snack bar says why, in words, and the setting
// shows what is in force. On the Linux engine against the real korvane-tunnel-helper (private network namespaces,
// real time; needs root with CAP_NET_ADMIN, KORVANE_SKIP_NETNS=1 skips those rows) and on the simulated Windows
// host.

#include "connection_world.h"
#include "coro_test.h"
#include "netns_lab.h"

#include "service/engine/linux/linux_wireguard_engine.h"
#include "service/engine/linux/tunnel_helper_client.h"
#include "service/vpn_stage.h"
#include "core/clock.h"

#include <QDir>
#include <QFile>

namespace {

// Every way the Windows kill switch is set or lifted fails: no privileged service, no tasks, the prompt declined.
void breakWindowsKillSwitch(ConnectionWorld& world) {
    world.host.privilegedServiceRunning = false;
    world.host.scheduledTasks.clear();
    world.host.elevation = ElevationAnswer::Decline;
}

} // namespace

class KillSwitchFailuresTest : public QObject {
    Q_OBJECT

private slots:
    void aRefusedChangeIsShownAndTheSettingTellsTheTruth_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<bool>("wish");
        QTest::addColumn<bool>("inForce");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* platform, const char* setUp, bool wish, bool inForce, const char* shown) {
            QTest::addRow("%s: %s", platform, setUp) << QString::fromLatin1(platform) << QString::fromLatin1(setUp)
                                                     << wish << inForce << QString::fromLatin1(shown);
        };
        row("windows", "on while connected, no way to set the block", true, false,
            "The kill switch could not be turned on: the firewall rules could not be applied.");
        row("windows", "off while holding, no way to lift the block", false, true,
            "The kill switch could not be turned off, so the internet stays blocked outside the VPN.");
        row("linux", "off while holding, the helper cannot save its state", false, true,
            "The kill switch could not be turned off, so the internet stays blocked outside the VPN.");
        row("linux", "on while connected, the helper cannot save its state", true, true,
            "The kill switch setting could not be saved, so it may not be kept when the VPN service restarts.");
    }

    void aRefusedChangeIsShownAndTheSettingTellsTheTruth() {
        QFETCH(QString, platform);
        QFETCH(QString, setUp);
        QFETCH(bool, wish);
        QFETCH(bool, inForce);
        QFETCH(QString, shown);
        ConnectionWorld world;
        world.signIn();
        std::unique_ptr<Clock> realClock;
        std::unique_ptr<NetnsLab> lab;
        const bool linux = platform == QLatin1String("linux");
        if (linux) {
            if (NetnsLab::skipRequested())
                QSKIP("KORVANE_SKIP_NETNS=1");
            const QString reason = NetnsLab::unavailableReason();
            if (!reason.isEmpty())
                QFAIL(qPrintable(reason + QStringLiteral(" (set KORVANE_SKIP_NETNS=1 to skip these rows)")));
            lab = std::make_unique<NetnsLab>(1);
            QVERIFY2(lab->setUp() && lab->startHelper(), qPrintable(lab->error() + lab->helperLog()));
            realClock = makeSystemClock();
            VpnEngine::install(std::make_unique<LinuxWireguardEngine>(
                *realClock, std::make_unique<TunnelHelperClient>(*realClock, lab->socketPath()), &world.preferences,
                std::chrono::milliseconds(5000)));
        }
        // What is in force before the change: a tunnel without the block, or the block holding with no tunnel.
        world.preferences.write(PrefKey::killSwitch, !wish);
        ConnectionController& connection = world.start();
        if (!linux) {
            connection.saveSelectedServer(world.server(101));
            QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::Connected; }));
            if (!wish) {
                world.host.stopTunnelOutside();
                QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::KillSwitchActive; }));
            }
            breakWindowsKillSwitch(world);
        } else {
            VpnEngine& engine = VpnEngine::instance();
            auto before = wish ? startTask(engine.startVpn(VpnConfig{lab->clientConfig(0)}, false))
                               : startTask(engine.stopVpn(true));
            QVERIFY(world.waitReal([&] { return before.done(); }, 30000));
            QCOMPARE(engine.stage(), wish ? VpnStage::Connected : VpnStage::KillSwitchActive);
            // A directory where the helper keeps its state: the change cannot be kept across a restart.
            const QString state = lab->stateDir() + QStringLiteral("/state.json");
            QFile::remove(state);
            QVERIFY(QDir().mkpath(state + QStringLiteral("/in-the-way")));
        }
        world.ui.snackBars.clear();

        auto change = startTask(connection.setKillSwitch(wish));
        const auto ended = [&] { return change.done(); };
        QVERIFY(linux ? world.waitReal(ended, 20000) : world.runUntil(ended));
        QCOMPARE(change.value(), std::optional<bool>(false));
        QCOMPARE(world.preferences.readBool(PrefKey::killSwitch), inForce);
        QCOMPARE(world.ui.snackBars.size(), 1);
        QCOMPARE(world.ui.snackBars.first().title, QStringLiteral("Kill Switch"));
        QVERIFY2(world.ui.snackBars.first().message.contains(shown), qPrintable(world.ui.snackBars.first().message));
        // The block is what the setting says.
        if (!linux)
            QCOMPARE(world.host.outboundBlocked(), inForce);
        else if (!wish)
            QVERIFY(!lab->ping(lab->serverUnderlay(0)));
    }
};

QTEST_GUILESS_MAIN(KillSwitchFailuresTest)
#include "tst_kill_switch_failures.moc"
