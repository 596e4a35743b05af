// Seeded random sequences of what a user and a machine do at once: taps, picks (an unusable server among them),
// kill switch and multi-hop changes, a refused service, a declined prompt, a tunnel lost, and time passing in
// between. After each sequence settles, what the screens show, the engine's stage, the tunnel and the firewall
// agree, nothing of the controller's is left in progress, and a tap still works.
// A failing sequence names its seed; KORVANE_SEED=<seed> runs that one alone.

#include "connection_world.h"

#include "service/vpn_stage.h"
#include "service/wireguard/config_builder.h"

#include <QJsonArray>

#include <random>

namespace {
constexpr int sequenceCount = 200;

/// Why the world is not in a sound state; empty when it is.
QString unsoundness(ConnectionWorld& world) {
    ConnectionController& connection = world.connection();
    VpnEngine& engine = VpnEngine::instance();
    const VpnStage stage = engine.stage();
    const bool tunnel = world.host.tunnelRunning();
    const bool blocked = world.host.outboundBlocked();
    const QString where =
        QStringLiteral(" (shown %1, engine %2, tunnel %3, blocked %4)")
            .arg(stageText(connection.vpnState()), stageText(stage), tunnel ? "up" : "down", blocked ? "yes" : "no");
    if (connection.phase() != ConnectionPhase::Idle)
        return QStringLiteral("phase %1 still held").arg(int(connection.phase())) + where;
    if (connection.holdConnectedUi() || connection.multiHopRunning() || engine.isBusy())
        return QStringLiteral("a hold, a chain or a start is still in progress") + where;
    if (connection.vpnState() != stage)
        return QStringLiteral("the screens do not show the engine's stage") + where;
    if ((stage == VpnStage::Connected) != tunnel)
        return QStringLiteral("the tunnel does not match the stage") + where;
    if (stage == VpnStage::Connected) {
        const QString running = world.host.tunnels.value(QStringLiteral("KorvaneVPN")).activeConfig.trimmed();
        if (!connection.selectedServer() || connection.selectedServer()->wireguardConfiguration->trimmed() != running)
            return QStringLiteral("the tunnel does not run the selected server") + where;
        if (blocked != world.preferences.readBool(PrefKey::killSwitch))
            return QStringLiteral("the firewall does not follow the kill switch setting") + where;
    } else if (blocked != (stage == VpnStage::KillSwitchActive)) {
        return QStringLiteral("the firewall does not match the stage") + where;
    }
    if (connection.selectedServer() && world.preferences.textValue(PrefKey::selectedServer) !=
                                           QString::fromUtf8(connection.selectedServer()->toJson().toJsonText()))
        return QStringLiteral("the stored server is not the selected one") + where;
    return QString();
}

bool settle(ConnectionWorld& world) {
    world.host.elevation = ElevationAnswer::Accept;
    for (int step = 0; step < 3000; ++step) {
        world.clock.advance(Millis(200));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (step > 100 && unsoundness(world).isEmpty())
            return true;
    }
    return false;
}

class Sequence {
public:
    Sequence(ConnectionWorld& world, quint32 seed) : m_world(world), m_random(seed) {
        m_usable = {world.server(101), world.server(107), world.server(111)};
        m_unusable = world.server(104);
        m_unusable.wireguardConfiguration = QStringLiteral(R"({"endpoint": "203.0.113.9:51820\nPostUp = x"})");
    }

    void act() {
        ConnectionController& connection = m_world.connection();
        switch (pick(7)) {
        case 0:
            startDetached("test", connection.onTryConnect());
            break;
        case 1:
            connection.saveSelectedServer(pick(4) == 0 ? m_unusable : m_usable[pick(3)]);
            break;
        case 2:
            startDetached("test", connection.setKillSwitch(!m_world.preferences.readBool(PrefKey::killSwitch)));
            break;
        case 3: {
            const QJsonArray lists[] = {{101, 107}, {107, 111, 101}, {101}};
            m_world.preferences.write(PrefKey::multiHopServers, lists[pick(3)]);
            m_world.preferences.write(PrefKey::multiHop, !m_world.preferences.readBool(PrefKey::multiHop));
            break;
        }
        case 4:
            m_world.host.elevation = pick(2) == 0 ? ElevationAnswer::Decline : ElevationAnswer::Accept;
            break;
        case 5:
            m_world.host.answer(QStringLiteral("net"), {QStringLiteral("start")},
                                ProcessResult{2, QString(), QStringLiteral("System error 1058 has occurred.\r\n")}, 1);
            break;
        default:
            m_world.host.stopTunnelOutside();
            break;
        }
        static const int waits[] = {0, 50, 300, 1000, 2500, 6000, 20000};
        m_world.run(Millis(waits[pick(7)]));
    }

    int steps() { return 4 + pick(10); }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }

    ConnectionWorld& m_world;
    std::mt19937 m_random;
    std::vector<Server> m_usable;
    Server m_unusable;
};

/// Empty when the sequence ended sound and a tap afterwards worked; otherwise what went wrong.
QString runSequence(quint32 seed) {
    ConnectionWorld world;
    world.start();
    ConnectionController& connection = world.connection();
    // A first connect sets the machine up (tunnel service, kill switch tasks), as on any machine after one use.
    connection.saveSelectedServer(world.server(101));
    if (!world.runUntil([&] { return connection.vpnState() == VpnStage::Connected; }))
        return QStringLiteral("the first connect did not come up");

    Sequence sequence(world, seed);
    const int steps = sequence.steps();
    for (int step = 0; step < steps; ++step)
        sequence.act();
    if (!settle(world))
        return QStringLiteral("not settled: ") + unsoundness(world);

    // A tap still works: it disconnects what is up and connects what is not.
    world.preferences.write(PrefKey::multiHop, false);
    const bool wasConnected = connection.vpnState() == VpnStage::Connected;
    if (!wasConnected &&
        !WgConfigBuilder::isUsable(ConnectionController::_vpnConfigForServer(*connection.selectedServer())))
        connection.saveSelectedServer(world.server(107));
    else
        startDetached("test", connection.onTryConnect());
    const bool answered = world.runUntil(
        [&] { return (connection.vpnState() == VpnStage::Connected) != wasConnected && unsoundness(world).isEmpty(); },
        Millis(180000));
    if (!answered)
        return QStringLiteral("a tap did nothing: ") + unsoundness(world);
    return QString();
}
} // namespace

class TestConnectionRandom : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Hundreds of sequences log thousands of lines each; only a failure's seed and reason matter here.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                fprintf(stderr, "%s\n", qPrintable(message));
        });
    }

    void seededSequencesEndSound() {
        bool ok = false;
        const quint32 only = qEnvironmentVariable("KORVANE_SEED").toUInt(&ok);
        for (quint32 seed = ok ? only : 1; seed <= (ok ? only : quint32(sequenceCount)); ++seed) {
            const QString problem = runSequence(seed);
            if (!problem.isEmpty())
                QFAIL(qPrintable(QStringLiteral("seed %1: %2 (rerun with KORVANE_SEED=%1)").arg(seed).arg(problem)));
        }
    }
};

QTEST_MAIN(TestConnectionRandom)
#include "tst_connection_random.moc"
