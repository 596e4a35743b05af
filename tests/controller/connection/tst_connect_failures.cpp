// Every failed connect says why, in words: one table of failures, each with the message the user sees, on the
// Linux engine against the real korvane-tunnel-helper (private network namespaces, real time; needs root with
// CAP_NET_ADMIN, KORVANE_SKIP_NETNS=1 skips those rows) and on the simulated Windows host where the case exists.
// Then the same reason as the snack bar the connection controller shows.

#include "connection_world.h"
#include "coro_test.h"
#include "netns_lab.h"

#include "controller/connection/connect_failure_text.h"
#include "service/engine/linux/linux_wireguard_engine.h"
#include "service/engine/start_failure.h"
#include "service/vpn_stage.h"
#include "core/clock.h"
#include "../../service/engine/engine_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

/// The failures one start published, and its last stage.
struct StartOutcome {
    QList<StartFailure> failures;
    VpnStage stage = VpnStage::Disconnected;
    qint64 tookMs = -1;
};

void listen(VpnEngine& engine, std::unique_ptr<StageSubscription>& subscription, StartOutcome& outcome) {
    subscription = engine.vpnStageSnapshot();
    QObject::connect(subscription.get(), &StageSubscription::startFailed, subscription.get(),
                     [&outcome](const StartFailure& failure) { outcome.failures << failure; });
}

const QString firewallFails = QStringLiteral("kill switch on, the firewall cannot be set");

StartOutcome startOnWindows(const QString& setUp) {
    EngineFixture f;
    StartOutcome outcome;
    std::unique_ptr<StageSubscription> subscription;
    listen(*f.engine, subscription, outcome);
    QString config = kServerConfig;
    if (setUp == QLatin1String("no configuration")) {
        config.clear();
    } else if (setUp == QLatin1String("elevation declined")) {
        f.host.elevation = ElevationAnswer::Decline;
    } else if (setUp == QLatin1String("wireguard missing")) {
        f.host.removeWireGuard();
    } else if (setUp == firewallFails) {
        // A tunnel service from an earlier set-up, but no privileged service, tasks or scripts for the block.
        f.host.installTunnelService(kServerConfig, false);
    }
    auto probe = startTask(f.engine->startVpn(VpnConfig{config}, setUp == firewallFails));
    outcome.tookMs = f.drive(probe);
    ManualClock::settle();
    outcome.stage = f.engine->stage();
    return outcome;
}

/// Connections that fill the helper's table, held for as long as the object lives.
struct HelperCrowd {
    std::vector<int> fds;
    bool fill(const QString& socketPath, int count) {
        const QByteArray path = QFile::encodeName(socketPath);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
                if (fd >= 0)
                    ::close(fd);
                return false;
            }
            fds.push_back(fd);
        }
        return true;
    }
    ~HelperCrowd() {
        for (const int fd : fds)
            ::close(fd);
    }
};

/// Real time: the helper, its tools and wireguard-go run for real.
bool waitReal(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < limitMs)
        QTest::qWait(20);
    return done();
}

StartOutcome startOnLinux(const QString& setUp, QString* labError) {
    const std::unique_ptr<Clock> clock = makeSystemClock();
    QTemporaryDir empty;
    std::unique_ptr<NetnsLab> lab;
    QString socket = empty.filePath(QStringLiteral("no-helper.sock"));
    QString requiredInterface;
    QString config;
    if (setUp != QLatin1String("helper absent")) {
        lab = std::make_unique<NetnsLab>(1);
        if (!lab->setUp() || !lab->startHelper()) {
            *labError = lab->error() + lab->helperLog();
            return {};
        }
        socket = lab->socketPath();
        config = lab->clientConfig(0);
    }
    if (setUp == QLatin1String("client set to another interface"))
        requiredInterface = QStringLiteral("korvane0");
    if (setUp == QLatin1String("configuration refused"))
        config.replace(lab->serverUnderlay(0) + QStringLiteral(":51820"), QStringLiteral("vpn.example:51820"));
    if (setUp == QLatin1String("server silent")) {
        // A peer key the server does not know: packets go out, no handshake ever comes back.
        config.replace(QRegularExpression(QStringLiteral("PublicKey = \\S+")),
                       QStringLiteral("PublicKey = ") + QString::fromLatin1(QByteArray(32, 'q').toBase64()));
    }
    if (setUp == firewallFails) {
        // A directory where the helper keeps its state: an armed block it cannot keep is refused.
        QDir().mkpath(lab->stateDir() + QStringLiteral("/state.json/in-the-way"));
    }
    HelperCrowd crowd;
    if (setUp == QLatin1String("helper full") && !crowd.fill(socket, 256)) {
        *labError = QStringLiteral("could not fill the helper's connections");
        return {};
    }
    if (config.isEmpty())
        config = kServerConfig; // no helper to take it anyway

    LinuxWireguardEngine engine(*clock, std::make_unique<TunnelHelperClient>(*clock, socket, requiredInterface),
                                nullptr, std::chrono::milliseconds(3000));
    StartOutcome outcome;
    std::unique_ptr<StageSubscription> subscription;
    listen(engine, subscription, outcome);
    QElapsedTimer elapsed;
    elapsed.start();
    auto probe = startTask(engine.startVpn(VpnConfig{config}, setUp == firewallFails));
    if (waitReal([&] { return probe.done() && !outcome.failures.isEmpty(); }, 60000))
        outcome.tookMs = elapsed.elapsed();
    outcome.stage = engine.stage();
    if (lab && lab->tunnelIndex() >= 0)
        *labError = QStringLiteral("a failed start left the tunnel interface up");
    return outcome;
}

} // namespace

class ConnectFailuresTest : public QObject {
    Q_OBJECT

private slots:
    void everyFailureSaysWhy_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* platform, const char* setUp, StartFailureKind kind, const char* shown) {
            QTest::addRow("%s: %s", platform, setUp) << QString::fromLatin1(platform) << QString::fromLatin1(setUp)
                                                     << static_cast<int>(kind) << QString::fromLatin1(shown);
        };
        row("linux", "helper absent", StartFailureKind::HelperUnreachable,
            "The VPN helper service is not running or cannot be reached.");
        row("linux", "client set to another interface", StartFailureKind::InterfaceMismatch,
            "set up for different network interfaces: this client is set to the interface \"korvane0\"");
        row("linux", "configuration refused", StartFailureKind::ConfigUnusable,
            "This server's settings cannot be used.");
        row("linux", "server silent", StartFailureKind::ServerSilent, "The server does not answer.");
        row("linux", qPrintable(firewallFails), StartFailureKind::FirewallFailed,
            "The firewall rules could not be applied, so the VPN was not connected.");
        // A plain refusal: the helper's own reason reaches the user.
        row("linux", "helper full", StartFailureKind::HelperRefused,
            "The VPN helper service refused to connect: too many connections from uid 0");
        row("windows", "no configuration", StartFailureKind::ConfigUnusable, "This server's settings cannot be used.");
        row("windows", "elevation declined", StartFailureKind::TunnelNotStarted,
            "The VPN tunnel could not be started.");
        row("windows", "wireguard missing", StartFailureKind::WireGuardMissing, "WireGuard is not installed");
        row("windows", qPrintable(firewallFails), StartFailureKind::FirewallFailed,
            "The firewall rules could not be applied, so the VPN was not connected.");
    }

    void everyFailureSaysWhy() {
        QFETCH(QString, platform);
        QFETCH(QString, setUp);
        QFETCH(int, kind);
        QFETCH(QString, shown);
        StartOutcome outcome;
        if (platform == QLatin1String("windows")) {
            outcome = startOnWindows(setUp);
        } else {
            if (NetnsLab::skipRequested())
                QSKIP("KORVANE_SKIP_NETNS=1");
            const QString reason = NetnsLab::unavailableReason();
            if (!reason.isEmpty() && setUp != QLatin1String("helper absent"))
                QFAIL(qPrintable(reason + QStringLiteral(" (set KORVANE_SKIP_NETNS=1 to skip these rows)")));
            QString labError;
            outcome = startOnLinux(setUp, &labError);
            QVERIFY2(labError.isEmpty(), qPrintable(labError));
        }
        QVERIFY2(outcome.tookMs >= 0, "the start never ended with a reason");
        QCOMPARE(outcome.failures.size(), 1);
        QCOMPARE(static_cast<int>(outcome.failures.first().kind), kind);
        // The Linux helper that cannot keep the block across a restart still holds it while it runs: the kill
        // switch's hold is shown, with the reason beside it. Everywhere else nothing blocks, and the start is denied.
        const bool blockHolds = platform == QLatin1String("linux") && setUp == firewallFails;
        QCOMPARE(outcome.stage, blockHolds ? VpnStage::KillSwitchActive : VpnStage::Denied);
        const QString message = connectFailureText(outcome.failures.first());
        QVERIFY2(message.contains(shown), qPrintable(message));
    }

    void theConnectButtonShowsTheReason() {
        ConnectionWorld world;
        world.signIn();
        world.host.elevation = ElevationAnswer::Decline;
        world.start();
        // Selected without a connect (a pick connects at once): the button's tap is the one connect.
        world.select(world.server(101));
        world.home.reset();
        ConnectionController& connection = world.start();
        startDetached("VPN", connection.onTryConnect());
        QVERIFY(world.runUntil([&] { return !world.ui.snackBars.isEmpty(); }));
        QCOMPARE(world.ui.snackBars.first().title, QStringLiteral("Connection failed"));
        QCOMPARE(world.ui.snackBars.first().message,
                 connectFailureText({StartFailureKind::TunnelNotStarted, QString()}));
        QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::Denied; }));
    }
};

QTEST_GUILESS_MAIN(ConnectFailuresTest)
#include "tst_connect_failures.moc"
