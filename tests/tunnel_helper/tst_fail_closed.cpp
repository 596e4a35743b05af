// The helper fails closed: its block covers what the machine forwards for others and lets only the tunnel's own
// packets reach the endpoint; an armed connect leaves the machine blocked however soon the client ends; a group
// member cannot freeze it; a state it cannot keep is an error and one it cannot read counts as armed; it removes
// only its own routes and rules. All in private network namespaces with the real helper; needs root with
// CAP_NET_ADMIN, KORVANE_SKIP_NETNS=1 skips these tests.

#include "coro_test.h"
#include "netns_lab.h"

#include "service/engine/linux/linux_wireguard_engine.h"
#include "service/engine/linux/tunnel_helper_client.h"
#include "core/clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr gid_t kHelperGroup = 4242;
constexpr uid_t kNobody = 65534;

const QString kPrefix = QStringLiteral("kv28");

int connectTo(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// A group member's attack, from a forked child running as nobody: one connection that sends status requests and
/// never reads a reply, and `connections` more held open. Writes "r" to `report` once all are made, and "d" once
/// the helper has dropped the connection that does not read.
pid_t startAttacker(const QString& socketPath, const QString& interfaceName, int connections, int report) {
    const QByteArray path = QFile::encodeName(socketPath);
    const QByteArray request = QByteArray(R"({"command":"status","interface":")") + interfaceName.toLatin1() + "\"}\n";
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    const rlimit files{4096, 4096};
    const gid_t groups[] = {kHelperGroup};
    if (::setrlimit(RLIMIT_NOFILE, &files) != 0 || ::setgroups(1, groups) != 0 || ::setgid(kHelperGroup) != 0 ||
        ::setuid(kNobody) != 0)
        ::_exit(2);
    const int silent = connectTo(path);
    if (silent < 0)
        ::_exit(3);
    ::fcntl(silent, F_SETFL, O_NONBLOCK);
    for (int i = 0; i < connections; ++i)
        (void)connectTo(path); // refused ones are closed by the helper; the descriptors stay open here
    (void)::write(report, "r", 1);
    for (;;) {
        // Writes as long as the helper reads, never reads an answer.
        if (::send(silent, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) < 0 &&
            errno != EAGAIN) {
            (void)::write(report, "d", 1);
            for (;;)
                ::pause();
        }
        ::usleep(200);
    }
}

} // namespace

class FailClosedTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Clock> m_clock = makeSystemClock();
    std::unique_ptr<NetnsLab> m_lab;
    std::unique_ptr<TunnelHelperClient> m_client;

    HelperReply call(QCoro::Task<HelperReply> task, int limitMs = 30000) {
        const auto reply = runTask(std::move(task), limitMs);
        return reply.value_or(HelperReply{false, HelperFailure::NoAnswer, QStringLiteral("no answer in time"), {}});
    }

    std::unique_ptr<TunnelHelperClient> newClient() {
        return std::make_unique<TunnelHelperClient>(*m_clock, m_lab->socketPath(), m_lab->interfaceName());
    }

    bool bringUp(int server, const QString& config = {}) {
        const HelperReply reply = call(m_client->bringUp(config.isEmpty() ? m_lab->clientConfig(server) : config));
        if (!reply.ok)
            qWarning().noquote() << "bring-up refused:" << reply.error << m_lab->helperLog();
        return reply.ok;
    }

    QString inClient(const QString& command) const { return m_lab->inClient(command.split(QLatin1Char(' '))).output; }

    bool startLab(int servers = 1) {
        m_lab = std::make_unique<NetnsLab>(servers, kPrefix);
        if (!m_lab->setUp() || !m_lab->startHelper(QString::number(kHelperGroup))) {
            qWarning().noquote() << m_lab->error() << m_lab->helperLog();
            return false;
        }
        m_client = newClient();
        return true;
    }

private slots:
    void init() {
        if (NetnsLab::skipRequested())
            QSKIP("KORVANE_SKIP_NETNS=1");
        const QString reason = NetnsLab::unavailableReason();
        if (!reason.isEmpty())
            QFAIL(qPrintable(reason + QStringLiteral(" (set KORVANE_SKIP_NETNS=1 to skip these tests)")));
    }

    void cleanup() {
        m_client.reset();
        m_lab.reset();
    }

    void forwardedTrafficIsBlocked_data() {
        QTest::addColumn<bool>("v6");
        QTest::addColumn<bool>("tunnel");
        QTest::newRow("IPv4, no tunnel") << false << false;
        QTest::newRow("IPv4, tunnel up") << false << true;
        QTest::newRow("IPv6, no tunnel") << true << false;
        QTest::newRow("IPv6, tunnel up") << true << true;
    }

    void forwardedTrafficIsBlocked() {
        QFETCH(bool, v6);
        QFETCH(bool, tunnel);
        QVERIFY(startLab());
        QVERIFY2(m_lab->addNetworkBehind(), qPrintable(m_lab->error()));
        const QString outside = v6 ? m_lab->serverUnderlay6(0) : m_lab->serverUnderlay(0);
        // A container or VM behind the machine reaches the outside through it (the first answer waits for
        // neighbour discovery on both links).
        QTRY_VERIFY_WITH_TIMEOUT(m_lab->pingFromBehind(outside), 10000);

        QVERIFY(call(m_client->setKillSwitch(true)).ok);
        if (tunnel) {
            QVERIFY(bringUp(0));
            QVERIFY(m_lab->ping(m_lab->serverTunnelAddress(0)));
        }
        QVERIFY(!m_lab->pingFromBehind(outside));
        QVERIFY(!m_lab->ping(outside));
    }

    void endpointOpenOnlyToTheTunnelsOwnPackets_data() {
        QTest::addColumn<bool>("armed");
        QTest::newRow("kill switch off: anyone's UDP gets there") << false;
        QTest::newRow("kill switch on: only marked packets") << true;
    }

    void endpointOpenOnlyToTheTunnelsOwnPackets() {
        QFETCH(bool, armed);
        QVERIFY(startLab());
        // The helper knows the endpoint from a connect, then holds with no tunnel.
        QVERIFY(bringUp(0));
        QVERIFY(call(m_client->setKillSwitch(armed)).ok);
        QVERIFY(call(m_client->bringDown()).ok);
        const QString counted = QStringLiteral("table inet kv28count {\n"
                                               "  counter probes {}\n"
                                               "  chain input { type filter hook input priority 0;"
                                               " udp dport 51820 ip saddr 198.51.100.1 counter name probes; }\n"
                                               "}\n");
        QFile rules(QDir::temp().filePath(QStringLiteral("kv28count-%1.nft").arg(::getpid())));
        QVERIFY(rules.open(QIODevice::WriteOnly));
        rules.write(counted.toUtf8());
        rules.close();
        QVERIFY(m_lab->inServer(0, {QStringLiteral("nft"), QStringLiteral("-f"), rules.fileName()}).ok());
        rules.remove();

        // Any program's UDP to the endpoint, without the tunnel's mark.
        for (int i = 0; i < 3; ++i)
            m_lab->inClient({QStringLiteral("bash"), QStringLiteral("-c"),
                             QStringLiteral("echo probe > /dev/udp/%1/51820").arg(m_lab->serverUnderlay(0))});
        const QString counter =
            m_lab
                ->inServer(0, {QStringLiteral("nft"), QStringLiteral("list"), QStringLiteral("counter"),
                               QStringLiteral("inet"), QStringLiteral("kv28count"), QStringLiteral("probes")})
                .output;
        QCOMPARE(counter.contains(QLatin1String("packets 0 ")), armed);
        // The tunnel's own packets still get through the block.
        QVERIFY(bringUp(0));
        QVERIFY(m_lab->ping(m_lab->serverTunnelAddress(0)));
    }

    void localNetworkOnlyWhenAllowed_data() {
        QTest::addColumn<bool>("allowLocalNetwork");
        QTest::newRow("not allowed (default)") << false;
        QTest::newRow("allowed") << true;
    }

    void localNetworkOnlyWhenAllowed() {
        QFETCH(bool, allowLocalNetwork);
        QVERIFY(startLab());
        // A private range on the link: the local network.
        QVERIFY(m_lab
                    ->inClient({QStringLiteral("ip"), QStringLiteral("address"), QStringLiteral("add"),
                                QStringLiteral("192.168.77.1/24"), QStringLiteral("dev"),
                                m_lab->interfaceName() + QStringLiteral("v0c")})
                    .ok());
        QVERIFY(m_lab
                    ->inServer(0, {QStringLiteral("ip"), QStringLiteral("address"), QStringLiteral("add"),
                                   QStringLiteral("192.168.77.2/24"), QStringLiteral("dev"),
                                   m_lab->interfaceName() + QStringLiteral("v0s")})
                    .ok());
        QVERIFY(m_lab->ping(QStringLiteral("192.168.77.2")));
        QVERIFY(call(m_client->setKillSwitch(true, allowLocalNetwork)).ok);
        QCOMPARE(m_lab->ping(QStringLiteral("192.168.77.2")), allowLocalNetwork);
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(0)));
        // The choice is kept with the wish: after a restart it is the same.
        m_client.reset();
        QVERIFY(m_lab->stopHelper());
        QVERIFY(m_lab->startHelper(QString::number(kHelperGroup)));
        QCOMPARE(m_lab->ping(QStringLiteral("192.168.77.2")), allowLocalNetwork);
    }

    void clientEndsRightAfterAnArmedConnect() {
        // The user has the kill switch on; the last session ended with the block lifted. The client closes at
        // once or up to a quarter of a second after clicking connect, 50 times. Whenever a tunnel came up, the block
        // was armed before it and holds after the client is gone.
        QVERIFY(startLab());
        int tunnelsUp = 0;
        for (int attempt = 0; attempt < 50; ++attempt) {
            QVERIFY(call(m_client->setKillSwitch(false)).ok);
            QVERIFY(m_lab->ping(m_lab->serverUnderlay(0)));
            const qsizetype logFrom = m_lab->helperLog().size();
            {
                LinuxWireguardEngine engine(*m_clock, newClient());
                auto start = startTask(engine.startVpn(VpnConfig{m_lab->clientConfig(0)}, true));
                QTest::qWait(attempt * 5);
            }
            QVERIFY2(m_lab->waitForTunnelGone(), qPrintable(m_lab->helperLog()));
            // The helper handles the end of the connection after what was sent before it.
            QVERIFY(call(m_client->status()).ok);
            const QString log = m_lab->helperLog().mid(logFrom);
            const qsizetype up = log.indexOf(QLatin1String("Tunnel up on"));
            if (up < 0)
                continue;
            ++tunnelsUp;
            const qsizetype armed = log.indexOf(QLatin1String("Kill switch armed"));
            QVERIFY2(armed >= 0 && armed < up, qPrintable(log));
            QVERIFY2(!m_lab->ping(m_lab->serverUnderlay(0)),
                     qPrintable(QStringLiteral("open after attempt %1").arg(attempt)));
        }
        qInfo("%d of 50 attempts had the tunnel up before the client ended", tunnelsUp);
        QVERIFY(tunnelsUp > 0);
    }

    void groupMemberCannotFreezeTheHelper() {
        QVERIFY(startLab());
        QFile::setPermissions(m_lab->socketPath(), QFileDevice::Permissions(0x6666));
        int report[2];
        QVERIFY(::pipe(report) == 0);
        const pid_t attacker = startAttacker(m_lab->socketPath(), m_lab->interfaceName(), 1100, report[1]);
        ::close(report[1]);
        auto stopAttacker = qScopeGuard([attacker, report] {
            ::kill(attacker, SIGKILL);
            ::waitpid(attacker, nullptr, 0);
            ::close(report[0]);
        });
        char byte = 0;
        QVERIFY(::read(report[0], &byte, 1) == 1 && byte == 'r');

        // The owner connects and disconnects as usual, twice, each step answered in good time.
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer took;
            took.start();
            QVERIFY(bringUp(0));
            QVERIFY(m_lab->ping(m_lab->serverTunnelAddress(0)));
            const HelperReply status = call(m_client->status(), 2000);
            QVERIFY2(status.ok, qPrintable(status.error));
            QVERIFY(call(m_client->bringDown()).ok);
            QVERIFY(m_lab->ping(m_lab->serverUnderlay(0)));
            QVERIFY2(took.elapsed() < 15000, qPrintable(QString::number(took.elapsed())));
        }
        // The connection that never reads was dropped, and the connections past the cap were refused.
        pollfd dropped{report[0], POLLIN, 0};
        QVERIFY(::poll(&dropped, 1, 20000) == 1 && ::read(report[0], &byte, 1) == 1 && byte == 'd');
        QVERIFY(m_lab->helperLog().contains(QLatin1String("too many connections")));
        // A stop is not held up by the attacker.
        m_client.reset();
        QElapsedTimer stopping;
        stopping.start();
        QVERIFY(m_lab->stopHelper());
        QVERIFY(stopping.elapsed() < 5000);
    }

    void stateThatCannotBeSavedIsAnError() {
        QVERIFY(startLab());
        // A directory where the state file goes: the file cannot be replaced.
        QVERIFY(QDir().mkpath(m_lab->stateDir() + QStringLiteral("/state.json/in-the-way")));
        const HelperReply on = call(m_client->setKillSwitch(true));
        QVERIFY(!on.ok);
        QVERIFY2(on.error.contains(QLatin1String("cannot be saved")), qPrintable(on.error));
        // Blocked anyway for as long as the helper runs, and the wish cannot be dropped without being kept.
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(0)));
        QVERIFY(!call(m_client->setKillSwitch(false)).ok);
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(0)));

        // A connect with the kill switch on shows that hold, not a refusal that reads as an open way out.
        LinuxWireguardEngine engine(*m_clock, newClient());
        QVERIFY(runTask(engine.startVpn(VpnConfig{m_lab->clientConfig(0)}, true), 30000));
        QCOMPARE(engine.stage(), VpnStage::KillSwitchActive);
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(0)));
    }

    void unreadableStateCountsAsArmed_data() {
        QTest::addColumn<QByteArray>("content"); // empty: a directory in the file's place
        QTest::newRow("damaged file") << QByteArray("{\"kill_switch_ar");
        QTest::newRow("no armed field") << QByteArray("{\"endpoint\":\"198.51.100.2:51820\"}");
        QTest::newRow("a directory") << QByteArray();
    }

    void unreadableStateCountsAsArmed() {
        QFETCH(QByteArray, content);
        QVERIFY(startLab());
        QVERIFY(call(m_client->setKillSwitch(false)).ok);
        m_client.reset();
        QVERIFY(m_lab->stopHelper());
        const QString path = m_lab->stateDir() + QStringLiteral("/state.json");
        QVERIFY(QFile::remove(path));
        if (content.isEmpty()) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QVERIFY(m_lab->startHelper(QString::number(kHelperGroup)));
        QVERIFY(m_lab->helperLog().contains(QLatin1String("the kill switch is taken as armed")));
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(0)));
    }

    void restoreWhileTheServiceRunsIsRefused() {
        QVERIFY(startLab());
        QVERIFY(call(m_client->setKillSwitch(true)).ok);
        const LabRun restored = m_lab->runHelperOnce({QStringLiteral("--restore-internet")});
        QVERIFY(!restored.ok());
        QVERIFY2(restored.output.contains(QLatin1String("stop it first")), qPrintable(restored.output));
        // Nothing was half-removed: the block and the wish are as they were, also across a stop and start.
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(0)));
        m_client.reset();
        QVERIFY(m_lab->stopHelper());
        QVERIFY(m_lab->startHelper(QString::number(kHelperGroup)));
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(0)));
        // Stopped, the restore goes through.
        QVERIFY(m_lab->stopHelper());
        QVERIFY(m_lab->runHelperOnce({QStringLiteral("--restore-internet")}).ok());
        QVERIFY(m_lab->ping(m_lab->serverUnderlay(0)));
    }

    void onlyItsOwnRoutesAndRules() {
        QVERIFY(startLab());
        const QString link = m_lab->interfaceName() + QStringLiteral("v0c");
        // Another WireGuard tool's rule and table 51820, set up before the helper's tunnel.
        QVERIFY(m_lab
                    ->inClient({QStringLiteral("ip"), QStringLiteral("route"), QStringLiteral("add"),
                                QStringLiteral("192.0.2.0/24"), QStringLiteral("dev"), link, QStringLiteral("table"),
                                QStringLiteral("51820")})
                    .ok());
        QVERIFY(m_lab
                    ->inClient({QStringLiteral("ip"), QStringLiteral("rule"), QStringLiteral("add"),
                                QStringLiteral("not"), QStringLiteral("fwmark"), QStringLiteral("51820"),
                                QStringLiteral("table"), QStringLiteral("51820")})
                    .ok());
        const QString mainBefore = inClient(QStringLiteral("ip route show table main"));
        const QString otherTableBefore = inClient(QStringLiteral("ip route show table 51820"));
        QVERIFY(mainBefore.contains(QLatin1String("198.51.100.0/30 dev ") + link));

        // The directly connected subnet is listed in AllowedIPs too.
        QString config = m_lab->clientConfig(0);
        config.replace(QStringLiteral("AllowedIPs = 0.0.0.0/0"),
                       QStringLiteral("AllowedIPs = 0.0.0.0/0, 198.51.100.0/30"));
        QVERIFY(bringUp(0, config));
        QVERIFY(m_lab->ping(m_lab->serverTunnelAddress(0)));
        // The connected route is neither replaced nor shadowed while the tunnel is up.
        QCOMPARE(inClient(QStringLiteral("ip route show table main")), mainBefore);
        QVERIFY(call(m_client->bringDown()).ok);

        QCOMPARE(inClient(QStringLiteral("ip route show table main")), mainBefore);
        QCOMPARE(inClient(QStringLiteral("ip route show table 51820")), otherTableBefore);
        QVERIFY(inClient(QStringLiteral("ip rule list"))
                    .contains(QLatin1String("not from all fwmark 0xca6c lookup 51820")));
        QVERIFY(m_lab->ping(m_lab->serverUnderlay(0)));
        // A start also removes only the helper's own leftovers.
        m_client.reset();
        QVERIFY(m_lab->stopHelper());
        QVERIFY(m_lab->startHelper(QString::number(kHelperGroup)));
        QVERIFY(inClient(QStringLiteral("ip rule list")).contains(QLatin1String("lookup 51820")));
        QCOMPARE(inClient(QStringLiteral("ip route show table 51820")), otherTableBefore);
    }
};

QTEST_GUILESS_MAIN(FailClosedTest)
#include "tst_fail_closed.moc"
