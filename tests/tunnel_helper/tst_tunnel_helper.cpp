// korvane-tunnel-helper for real: WireGuard between private network namespaces, the kill switch in nftables, the
// watchdog on the client's connection, a server that goes silent under the Linux engine, and every refusal. Needs root
// with CAP_NET_ADMIN; KORVANE_SKIP_NETNS=1 skips these tests where that is not to be had.

#include "coro_test.h"
#include "netns_lab.h"

#include "manual_clock.h"

#include "service/engine/linux/linux_wireguard_engine.h"
#include "service/engine/linux/tunnel_helper_client.h"
#include "service/vpn_stage.h"
#include "core/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The group the lab's helper accepts besides root, and one it does not.
constexpr gid_t kHelperGroup = 4242;
constexpr gid_t kOtherGroup = 4343;
constexpr uid_t kNobody = 65534;
/// A member of the helper's group (no account needed: the helper goes by the kernel's credentials).
constexpr uid_t kMember = 4242;

/// Runs `program` with `argument` as another user; its process id.
pid_t startAs(uid_t uid, gid_t gid, const QString& program, const QString& argument) {
    const QByteArray path = QFile::encodeName(program);
    const QByteArray arg = argument.toUtf8();
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {gid};
        if (::setgroups(1, groups) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        ::execl(path.constData(), path.constData(), arg.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Sends one line as another user, from a forked child, and returns the reply line.
QByteArray requestAs(uid_t uid, gid_t gid, const QString& socketPath, const QByteArray& line) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const QByteArray path = QFile::encodeName(socketPath);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const gid_t groups[] = {gid};
        if (::setgroups(1, groups) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(3);
        (void)::write(fd, line.constData(), static_cast<size_t>(line.size()));
        char buffer[4096];
        ssize_t count;
        while ((count = ::read(fd, buffer, sizeof(buffer))) > 0) {
            (void)::write(pipeFds[1], buffer, static_cast<size_t>(count));
            if (std::memchr(buffer, '\n', static_cast<size_t>(count)))
                break;
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray reply;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        reply.append(buffer, count);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return reply.trimmed();
}

/// Sends one raw line as root over a fresh connection; the reply line.
QByteArray rawRequest(const QString& socketPath, const QByteArray& line) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(3000))
        return {};
    socket.write(line);
    socket.waitForBytesWritten(3000);
    while (!socket.canReadLine() && socket.waitForReadyRead(5000)) {
    }
    return socket.readLine().trimmed();
}

} // namespace

class TunnelHelperTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Clock> m_clock = makeSystemClock();
    std::unique_ptr<NetnsLab> m_lab;
    std::unique_ptr<TunnelHelperClient> m_client;

    HelperReply call(QCoro::Task<HelperReply> task) {
        const auto reply = runTask(std::move(task), 30000);
        return reply.value_or(HelperReply{false, HelperFailure::NoAnswer, QStringLiteral("no answer in time"), {}});
    }

    std::unique_ptr<TunnelHelperClient> newClient() {
        return std::make_unique<TunnelHelperClient>(*m_clock, m_lab->socketPath(), m_lab->interfaceName());
    }

    bool bringUp(int server) {
        const HelperReply reply = call(m_client->bringUp(m_lab->clientConfig(server)));
        if (!reply.ok)
            qWarning().noquote() << "bring-up refused:" << reply.error << m_lab->helperLog();
        return reply.ok;
    }

private slots:
    void init() {
        if (NetnsLab::skipRequested())
            QSKIP("KORVANE_SKIP_NETNS=1");
        const QString reason = NetnsLab::unavailableReason();
        if (!reason.isEmpty())
            QFAIL(qPrintable(reason + QStringLiteral(" (set KORVANE_SKIP_NETNS=1 to skip these tests)")));
        m_lab = std::make_unique<NetnsLab>();
        QVERIFY2(m_lab->setUp(), qPrintable(m_lab->error()));
        QVERIFY2(m_lab->startHelper(QString::number(kHelperGroup)), qPrintable(m_lab->helperLog()));
        m_client = newClient();
    }

    void cleanup() {
        m_client.reset();
        m_lab.reset();
    }

    void upSwitchDown() {
        QVERIFY(m_lab->ping(m_lab->serverUnderlay6(0)));
        const auto toolRuns = [this](const QString& tool) {
            return m_lab->helperLog().count(QStringLiteral("[Helper] $ ") + tool);
        };
        const qsizetype nftBefore = toolRuns(QStringLiteral("nft"));
        QVERIFY(bringUp(0));
        // The engine's connected sequence states the kill switch wish again: still one firewall change.
        QVERIFY(call(m_client->setKillSwitch(false)).ok);
        QCOMPARE(toolRuns(QStringLiteral("nft")) - nftBefore, 1);
        QVERIFY2(m_lab->ping(m_lab->serverTunnelAddress(0)), qPrintable(m_lab->helperLog()));
        QCOMPARE(readAll(m_lab->resolvConfPath()).contains("nameserver " + m_lab->serverTunnelAddress(0).toLatin1()),
                 true);
        // IPv6 is not carried by this tunnel, so it must not leave beside it.
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay6(0)));

        // Reading the status starts no process (wireguard-go answers on its control socket).
        const qsizetype runsBefore = toolRuns(QString());
        const HelperReply status = call(m_client->status());
        QVERIFY(status.ok);
        QCOMPARE(toolRuns(QString()), runsBefore);
        QCOMPARE(status.body.value(QStringLiteral("up")).toBool(), true);
        QVERIFY(status.body.value(QStringLiteral("rx_bytes")).toString().toULongLong() > 0);
        QVERIFY(status.body.value(QStringLiteral("latest_handshake")).toString().toLongLong() > 0);

        const int index = m_lab->tunnelIndex();
        const HelperReply switched = call(m_client->switchPeer(m_lab->clientConfig(1)));
        QVERIFY2(switched.ok, qPrintable(switched.error));
        QCOMPARE(m_lab->tunnelIndex(), index); // the same interface: switched in place
        QVERIFY(m_lab->ping(m_lab->serverTunnelAddress(1)));
        QVERIFY(!m_lab->ping(m_lab->serverTunnelAddress(0)));

        QVERIFY(call(m_client->bringDown()).ok);
        QCOMPARE(m_lab->tunnelIndex(), -1);
        QCOMPARE(readAll(m_lab->resolvConfPath()), NetnsLab::originalResolvConf());
        QVERIFY(m_lab->ping(m_lab->serverUnderlay6(0)));
        QVERIFY(m_lab->ping(m_lab->serverUnderlay(0)));
    }

    // A server reached over IPv6 for a tunnel that carries IPv4 only: the IPv6 block must not stop the tunnel's own
    // packets, with the kill switch off and armed.
    void ipv6EndpointForAnIpv4Tunnel_data() {
        QTest::addColumn<bool>("armed");
        QTest::newRow("kill switch off") << false;
        QTest::newRow("kill switch armed") << true;
    }
    void ipv6EndpointForAnIpv4Tunnel() {
        QFETCH(bool, armed);
        QVERIFY(call(m_client->setKillSwitch(armed)).ok);
        QString config = m_lab->clientConfig(0);
        config.replace(m_lab->serverUnderlay(0) + QStringLiteral(":51820"),
                       QStringLiteral("[%1]:51820").arg(m_lab->serverUnderlay6(0)));
        QVERIFY(call(m_client->bringUp(config)).ok);
        QVERIFY2(m_lab->ping(m_lab->serverTunnelAddress(0)), qPrintable(m_lab->helperLog()));
        // Nothing else of IPv6 leaves beside the tunnel.
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay6(1)));
        QVERIFY(call(m_client->bringDown()).ok);
        QVERIFY(call(m_client->setKillSwitch(false)).ok);
    }

    void killSwitchBlocksOutsideTheTunnel() {
        QVERIFY(bringUp(0));
        QVERIFY(m_lab->ping(m_lab->serverUnderlay(0)));
        QVERIFY(call(m_client->setKillSwitch(true)).ok);
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(0)));
        QVERIFY(m_lab->ping(m_lab->serverTunnelAddress(0)));

        // Holding: no tunnel, still blocked.
        QVERIFY(call(m_client->bringDown()).ok);
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(1)));
        // A new tunnel comes up through the block.
        QVERIFY(bringUp(1));
        QVERIFY(m_lab->ping(m_lab->serverTunnelAddress(1)));
        QVERIFY(call(m_client->bringDown()).ok);

        QVERIFY(call(m_client->setKillSwitch(false)).ok);
        QVERIFY(m_lab->ping(m_lab->serverUnderlay(0)));
        QVERIFY(!m_lab
                     ->inClient({QStringLiteral("nft"), QStringLiteral("list"), QStringLiteral("table"),
                                 QStringLiteral("inet"), QStringLiteral("korvane")})
                     .ok());
    }

    void armedBlockSurvivesARestartOfTheHelper() {
        QVERIFY(bringUp(0));
        QVERIFY(call(m_client->setKillSwitch(true)).ok);
        m_client.reset();
        QVERIFY(m_lab->stopHelper());
        QCOMPARE(m_lab->tunnelIndex(), -1);
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(0)));

        // As after a reboot: the rules are gone, only the saved wish is left.
        QVERIFY(m_lab->inClient({QStringLiteral("nft"), QStringLiteral("flush"), QStringLiteral("ruleset")}).ok());
        QVERIFY(m_lab->ping(m_lab->serverUnderlay(0)));
        QVERIFY(m_lab->startHelper(QString::number(kHelperGroup)));
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(0)));

        m_client = newClient();
        QVERIFY(call(m_client->setKillSwitch(false)).ok);
        QVERIFY(m_lab->ping(m_lab->serverUnderlay(0)));
    }

    void restoreInternetRemovesEverything() {
        QVERIFY(bringUp(0));
        QVERIFY(call(m_client->setKillSwitch(true)).ok);
        m_client.reset();
        QVERIFY(m_lab->stopHelper());
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(0)));

        const LabRun restored = m_lab->runHelperOnce({QStringLiteral("--restore-internet")});
        QVERIFY2(restored.ok(), qPrintable(restored.output));
        QVERIFY(m_lab->ping(m_lab->serverUnderlay(0)));
        QCOMPARE(readAll(m_lab->resolvConfPath()), NetnsLab::originalResolvConf());
        // The wish is forgotten too: a new start does not block again.
        QVERIFY(m_lab->startHelper(QString::number(kHelperGroup)));
        QVERIFY(m_lab->ping(m_lab->serverUnderlay(0)));
    }

    void clientGoneTakesTheTunnelDown_data() {
        QTest::addColumn<bool>("armed");
        QTest::newRow("kill switch off") << false;
        QTest::newRow("kill switch on: the block stays") << true;
    }

    void clientGoneTakesTheTunnelDown() {
        QFETCH(bool, armed);
        QVERIFY(bringUp(0));
        QVERIFY(call(m_client->setKillSwitch(armed)).ok);
        // Another client's connection ending changes nothing.
        auto bystander = newClient();
        QVERIFY(call(bystander->status()).ok);
        bystander.reset();
        QVERIFY(!m_lab->waitForTunnelGone(500));

        m_client->disconnectFromHelper();
        QVERIFY(m_lab->waitForTunnelGone());
        QCOMPARE(m_lab->ping(m_lab->serverUnderlay(0)), !armed);
        QCOMPARE(readAll(m_lab->resolvConfPath()), NetnsLab::originalResolvConf());
    }

    void refusals_data() {
        // Rows are sent as they are; "@CONFIG@" stands for a valid configuration with a hook line added (the full
        // table of configuration refusals is in tst_helper_request), to show a refused bring-up changes nothing.
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("asGroup"); // 0: as root

        auto raw = [](const char* name, const QByteArray& line, const QString& expected, int asGroup = 0) {
            QTest::newRow(name) << line << expected << asGroup;
        };
        raw("hook in the configuration", R"({"command":"up","interface":"@IFACE@","config":"@CONFIG@"})",
            QStringLiteral("key PostUp is not accepted"));
        raw("other interface", R"({"command":"down","interface":"eth0"})",
            QStringLiteral("is not the interface this helper manages"));
        raw("no interface", R"({"command":"down"})", QStringLiteral("\"interface\" is required"));
        raw("unknown command", R"({"command":"exec","interface":"@IFACE@"})", QStringLiteral("unknown command"));
        raw("unknown field", R"({"command":"down","interface":"@IFACE@","script":"x"})",
            QStringLiteral("unknown field"));
        raw("kill switch not a boolean", R"({"command":"kill_switch","on":"yes"})",
            QStringLiteral("must be true or false"));
        raw("not json", "down korvane0", QStringLiteral("one JSON object"));
        raw("oversized message", QByteArray(70 * 1024, 'x'), QStringLiteral("larger than"));
        raw("caller outside the group", R"({"command":"down","interface":"@IFACE@"})",
            QStringLiteral("neither root nor a member of group"), int(kOtherGroup));
    }

    void refusals() {
        QFETCH(QByteArray, raw);
        QFETCH(QString, expected);
        QFETCH(int, asGroup);
        QVERIFY(bringUp(0));
        const QByteArray resolvBefore = readAll(m_lab->resolvConfPath());
        const int index = m_lab->tunnelIndex();
        // The socket's mode is opened wide on purpose: the caller check must hold without it.
        QFile::setPermissions(m_lab->socketPath(), QFileDevice::Permissions(0x6666));

        QByteArray line = raw;
        const QString hooked = m_lab->clientConfig(0).replace(QStringLiteral("[Interface]\n"),
                                                              QStringLiteral("[Interface]\nPostUp = id\n"));
        // The configuration as a JSON string body, without its quotes.
        const QByteArray configJson =
            QJsonDocument(QJsonArray{hooked}).toJson(QJsonDocument::Compact).mid(2).chopped(2);
        line.replace("@CONFIG@", configJson);
        line.replace("@IFACE@", m_lab->interfaceName().toLatin1());
        line.append('\n');
        const QByteArray reply = asGroup ? requestAs(kNobody, static_cast<gid_t>(asGroup), m_lab->socketPath(), line)
                                         : rawRequest(m_lab->socketPath(), line);
        const QJsonObject answer = QJsonDocument::fromJson(reply).object();
        QCOMPARE(answer.value(QStringLiteral("ok")).toBool(true), false);
        QVERIFY2(answer.value(QStringLiteral("error")).toString().contains(expected), reply.constData());

        // Nothing changed: same interface, same peer, same DNS, traffic still flows.
        QCOMPARE(m_lab->tunnelIndex(), index);
        const HelperReply status = call(m_client->status());
        QCOMPARE(status.body.value(QStringLiteral("endpoint")).toString(),
                 m_lab->serverUnderlay(0) + QStringLiteral(":51820"));
        QCOMPARE(readAll(m_lab->resolvConfPath()), resolvBefore);
        QVERIFY(m_lab->ping(m_lab->serverTunnelAddress(0)));
    }

    void aClientLearnsTheInterfaceFromTheHelper() {
        // A client with no interface setting of its own asks the helper, then names that interface.
        TunnelHelperClient learner(*m_clock, m_lab->socketPath());
        const HelperReply status = call(learner.status());
        QVERIFY2(status.ok, qPrintable(status.error));
        QCOMPARE(learner.interfaceName(), m_lab->interfaceName());
        const QJsonObject hello =
            QJsonDocument::fromJson(rawRequest(m_lab->socketPath(), "{\"command\":\"hello\"}\n")).object();
        QCOMPARE(hello.value(QStringLiteral("interface")).toString(), m_lab->interfaceName());
        QVERIFY(hello.value(QStringLiteral("capabilities")).toArray().contains(QStringLiteral("switch")));
    }

    // The engine on the real helper, the clock moved by the test: a server that stops answering is shown as not
    // responding within three minutes, while the tunnel stays and the armed kill switch keeps everything else out.
    void silentServerIsShownAndTheBlockHolds() {
        ManualClock clock(QDateTime::currentDateTimeUtc());
        LinuxWireguardEngine engine(
            clock, std::make_unique<TunnelHelperClient>(clock, m_lab->socketPath(), m_lab->interfaceName()));
        const auto finished = [&clock](QCoro::Task<> task) {
            bool done = false;
            auto watched = [](QCoro::Task<> inner, bool& flag) -> QCoro::Task<> {
                co_await std::move(inner);
                flag = true;
            }(std::move(task), done);
            // The engine's waits (the first handshake) run on this clock: it moves in small steps meanwhile.
            return QTest::qWaitFor(
                [&] {
                    clock.advance(std::chrono::milliseconds(10));
                    return done;
                },
                30000);
        };
        QVERIFY2(finished(engine.startVpn(VpnConfig{m_lab->clientConfig(0)}, true)), qPrintable(m_lab->helperLog()));
        QCOMPARE(engine.stage(), VpnStage::Connected);
        QVERIFY(m_lab->ping(m_lab->serverTunnelAddress(0)));

        QSignalSpy published(&engine, &VpnEngine::statusPublished);
        const auto pollFor = [&](std::chrono::seconds span) {
            for (auto passed = std::chrono::seconds(0); passed < span; passed += LinuxWireguardEngine::pollPeriod) {
                const qsizetype before = published.count();
                clock.advance(LinuxWireguardEngine::pollPeriod);
                if (!QTest::qWaitFor([&] { return published.count() > before; }, 5000))
                    return false;
            }
            return true;
        };
        QVERIFY(pollFor(std::chrono::seconds(100)));
        QVERIFY(engine.serverResponding());

        // The server's WireGuard goes away (wireguard-go ends with its interface).
        const QString serverInterface = m_lab->interfaceName() + QStringLiteral("s0");
        QVERIFY(m_lab
                    ->inServer(0, {QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("delete"),
                                   QStringLiteral("dev"), serverInterface})
                    .ok());
        QVERIFY(!m_lab->ping(m_lab->serverTunnelAddress(0)));
        QVERIFY(pollFor(std::chrono::seconds(80)));
        QVERIFY(!engine.serverResponding());
        QCOMPARE(engine.stage(), VpnStage::Connected);
        QVERIFY(m_lab->tunnelIndex() >= 0);
        // Nothing goes around the silent tunnel.
        QVERIFY(!m_lab->ping(m_lab->serverUnderlay(1)));

        QVERIFY(finished(engine.stopVpn(false)));
        QVERIFY(m_lab->ping(m_lab->serverUnderlay(1)));
    }

    void exclusionTakesOnlyTheCallersProcesses_data() {
        QTest::addColumn<int>("caller");
        QTest::addColumn<int>("moved");
        QTest::newRow("group member: its own process only") << int(kMember) << 1;
        QTest::newRow("root: neither, both are other users'") << 0 << 0;
    }

    void exclusionTakesOnlyTheCallersProcesses() {
        QFETCH(int, caller);
        QFETCH(int, moved);
        // One excluded program, run by the member and by a user outside the group; the request names both
        // processes.
        const QString program = QFileInfo(m_lab->socketPath()).dir().filePath(QStringLiteral("excluded-sleep"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
        QVERIFY(QFile::setPermissions(program, QFileDevice::Permissions(0x7555)));
        const pid_t own = startAs(kMember, kHelperGroup, program, QStringLiteral("30"));
        const pid_t others = startAs(kNobody, kOtherGroup, program, QStringLiteral("30"));
        const auto stop = qScopeGuard([&] {
            for (const pid_t pid : {own, others}) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        });
        QTest::qWait(200); // both have run exec
        QFile::setPermissions(m_lab->socketPath(), QFileDevice::Permissions(0x6666));
        const QByteArray line = "{\"command\":\"split_tunnel\",\"apps\":[\"" + QFile::encodeName(program) +
                                "\"],\"ranges\":[\"192.0.2.0/24\"],\"pids\":[" + QByteArray::number(own) + "," +
                                QByteArray::number(others) + "]}\n";
        const QByteArray reply = caller == 0 ? rawRequest(m_lab->socketPath(), line)
                                             : requestAs(uid_t(caller), kHelperGroup, m_lab->socketPath(), line);
        const QJsonObject answer = QJsonDocument::fromJson(reply).object();
        QVERIFY2(answer.value(QStringLiteral("ok")).toBool(), reply.constData());
        QCOMPARE(answer.value(QStringLiteral("moved")).toInt(-1), moved);
        // The other user's process stays where it was.
        QVERIFY(!readAll(QStringLiteral("/proc/%1/cgroup").arg(others)).contains("korvane-split"));
    }

    void groupMemberIsServed() {
        QFile::setPermissions(m_lab->socketPath(), QFileDevice::Permissions(0x6666));
        const QByteArray line =
            QByteArray(R"({"command":"status","interface":")") + m_lab->interfaceName().toLatin1() + "\"}\n";
        const QJsonObject answer =
            QJsonDocument::fromJson(requestAs(kNobody, kHelperGroup, m_lab->socketPath(), line)).object();
        QCOMPARE(answer.value(QStringLiteral("ok")).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TunnelHelperTest)
#include "tst_tunnel_helper.moc"
