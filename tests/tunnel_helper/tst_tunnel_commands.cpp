// The tools the helper runs for a connect, a switch and a disconnect, as a table of command lines, with the tools
// and the interface replaced by recorders: a connect costs what doing it by hand costs (no tear-down of what is not
// there, one try of kernel WireGuard per run), and a switch rewrites the peer in place, touching routes only when
// the allowed addresses change.
#include "command_runner.h"
#include "coro_test.h"
#include "helper_options.h"
#include "link_probe.h"
#include "tunnel_control.h"
#include "wireguard_config.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kName = QStringLiteral("korvane0");

QString configText(const QString& endpoint, const QString& allowed, const QString& address = "10.66.0.2/32") {
    return QStringLiteral("[Interface]\n"
                          "PrivateKey = eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHg=\n"
                          "Address = %1\n"
                          "\n"
                          "[Peer]\n"
                          "PublicKey = eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXk=\n"
                          "AllowedIPs = %2\n"
                          "Endpoint = %3:51820\n"
                          "PersistentKeepalive = 25\n")
        .arg(address, allowed, endpoint);
}

WireGuardConfig parsed(const QString& text) {
    return std::get<WireGuardConfig>(parseWireGuardConfig(text));
}

/// The interface exists once a tool made it and until one deleted it; kernel WireGuard is there or not.
class RecordingSystem : public CommandRunner, public LinkProbe {
public:
    bool kernelWireGuard = false;
    bool linkUp = false;
    QStringList lines;

    QCoro::Task<CommandResult> run(QString program, QStringList arguments, QByteArray input) override {
        const QString line = (program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))).trimmed();
        // A batch is one process: recorded as one line with what it was given.
        lines << (arguments.contains(QStringLiteral("-batch"))
                      ? line + QStringLiteral(" < ") + QString::fromLatin1(input).trimmed().replace('\n', "; ")
                      : line);
        CommandResult result;
        result.exitCode = 0;
        if (line.endsWith(QStringLiteral("type wireguard"))) {
            result.exitCode = kernelWireGuard ? 0 : 2;
            linkUp = kernelWireGuard;
        } else if (program == QLatin1String("wireguard-go")) {
            linkUp = true;
        } else if (line.startsWith(QStringLiteral("ip link delete"))) {
            linkUp = false;
        } else if (line.startsWith(QStringLiteral("ip -4 rule delete")) ||
                   line.startsWith(QStringLiteral("ip -6 rule delete"))) {
            result.exitCode = 2; // no such rule
        }
        co_return result;
    }
    bool exists(const QString&) const override { return linkUp; }
    quint64 counter(const QString&, const char*) const override { return 0; }
    QCoro::Task<std::optional<qint64>> userspaceHandshake(QString) override { co_return std::optional<qint64>(0); }
    QCoro::Task<QString> userspaceSet(QString name, QByteArray) override {
        lines << QStringLiteral("control socket set ") + name;
        co_return QString();
    }

    QStringList take() { return std::exchange(lines, {}); }
};

const QString kV4Batch = QStringLiteral("ip -4 -batch - < address add 10.66.0.2/32 dev korvane0; "
                                        "link set dev korvane0 mtu 1420 up; "
                                        "route add 0.0.0.0/0 dev korvane0 table 19286; "
                                        "rule add priority 19286 table main suppress_prefixlength 0; "
                                        "rule add priority 19287 not fwmark 19286 table 19286");

/// Two tools in all: wireguard-go, then one `ip` for the addresses, the link, routes and rules.
const QStringList kUserspaceUp{QStringLiteral("wireguard-go korvane0"), QStringLiteral("control socket set korvane0"),
                               kV4Batch};

/// The helper's own rules and table only, in both families.
const QStringList kOwnRoutesRemoved{
    QStringLiteral("ip -4 rule delete priority 19286 table main suppress_prefixlength 0"),
    QStringLiteral("ip -4 rule delete priority 19287 not fwmark 19286 table 19286"),
    QStringLiteral("ip -4 route flush table 19286"),
    QStringLiteral("ip -6 rule delete priority 19286 table main suppress_prefixlength 0"),
    QStringLiteral("ip -6 rule delete priority 19287 not fwmark 19286 table 19286"),
    QStringLiteral("ip -6 route flush table 19286")};

} // namespace

class TestTunnelCommands : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        m_options.interfaceName = kName;
        m_options.stateDir = m_dir.path();
        m_options.resolvConfPath = m_dir.filePath(QStringLiteral("resolv.conf"));
        m_options.dnsBackend = HelperOptions::DnsBackend::ResolvConf;
    }

    // Connects in a row and a disconnect, without kernel WireGuard and with it.
    void connectAndDisconnect_data() {
        QTest::addColumn<bool>("kernel");
        QTest::addColumn<QStringList>("firstUp");
        QTest::addColumn<QStringList>("laterUp");
        QTest::addColumn<QStringList>("down");

        const QStringList kernelUp{QStringLiteral("ip link add dev korvane0 type wireguard"),
                                   QStringLiteral("wg setconf korvane0 /dev/stdin"), kV4Batch};
        const QStringList down = QStringList{QStringLiteral("ip link delete dev korvane0")} + kOwnRoutesRemoved;
        // Kernel WireGuard is tried once per run: later connects go to wireguard-go at once.
        QTest::newRow("no kernel WireGuard")
            << false << (QStringList{QStringLiteral("ip link add dev korvane0 type wireguard")} + kUserspaceUp)
            << kUserspaceUp << down;
        QTest::newRow("kernel WireGuard") << true << kernelUp << kernelUp << down;
    }
    void connectAndDisconnect() {
        QFETCH(bool, kernel);
        QFETCH(QStringList, firstUp);
        QFETCH(QStringList, laterUp);
        QFETCH(QStringList, down);
        RecordingSystem system;
        system.kernelWireGuard = kernel;
        TunnelControl tunnel(system, m_options, &system);

        QVERIFY(runTask(tunnel.bringUp(parsed(configText("198.51.100.10", "0.0.0.0/0"))), 5000));
        QVERIFY(tunnel.isUp());
        QCOMPARE(system.take(), firstUp);
        QVERIFY(runTask(tunnel.bringDown(), 5000));
        QCOMPARE(system.take(), down);
        // Nothing is up: another tear-down runs nothing.
        QVERIFY(runTask(tunnel.bringDown(), 5000));
        QCOMPARE(system.take(), QStringList());
        QVERIFY(runTask(tunnel.bringUp(parsed(configText("198.51.100.10", "0.0.0.0/0"))), 5000));
        QCOMPARE(system.take(), laterUp);
    }

    // A switch rewrites the peer; addresses and routes change only when they differ.
    void switchInPlace_data() {
        QTest::addColumn<bool>("kernel");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QStringList>("expected");
        const QString sync = QStringLiteral("control socket set korvane0");
        QTest::newRow("new endpoint") << false << configText("198.51.100.20", "0.0.0.0/0") << QStringList{sync};
        QTest::newRow("new endpoint, kernel WireGuard")
            << true << configText("198.51.100.20", "0.0.0.0/0")
            << QStringList{QStringLiteral("wg syncconf korvane0 /dev/stdin")};
        QTest::newRow("new address") << false << configText("198.51.100.20", "0.0.0.0/0", "10.66.0.3/32")
                                     << QStringList{sync, QStringLiteral("ip -4 address add 10.66.0.3/32 dev korvane0"),
                                                    QStringLiteral("ip -4 address del 10.66.0.2/32 dev korvane0")};
        QTest::newRow("new allowed addresses")
            << false << configText("198.51.100.20", "10.66.0.0/24")
            << QStringList{sync} + kOwnRoutesRemoved +
                   QStringList{QStringLiteral("ip -4 -batch - < route add 10.66.0.0/24 dev korvane0 table 19286; "
                                              "rule add priority 19286 table main suppress_prefixlength 0; "
                                              "rule add priority 19287 not fwmark 19286 table 19286")};
    }
    void switchInPlace() {
        QFETCH(bool, kernel);
        QFETCH(QString, next);
        QFETCH(QStringList, expected);
        RecordingSystem system;
        system.kernelWireGuard = kernel;
        TunnelControl tunnel(system, m_options, &system);
        QVERIFY(runTask(tunnel.bringUp(parsed(configText("198.51.100.10", "0.0.0.0/0"))), 5000));
        system.take();
        QVERIFY(runTask(tunnel.switchPeer(parsed(next)), 5000));
        QCOMPARE(system.take(), expected);
        QVERIFY(tunnel.isUp());
    }

    // What wireguard-go's control socket is told: a first peer replaces any, a switch drops the old peer only when
    // it is another server, and values the new peer lacks are cleared rather than kept from the old one.
    void controlSocketRequest_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("runningPeer");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray privateKey = "private_key=" + QByteArray(32, 'x').toHex() + "\nfwmark=19286\n";
        const QByteArray newPeer = "public_key=" + QByteArray(32, 'y').toHex() + '\n';
        const QByteArray peerRest = "endpoint=198.51.100.20:51820\npersistent_keepalive_interval=25\n"
                                    "replace_allowed_ips=true\nallowed_ip=0.0.0.0/0\nallowed_ip=::/0\n\n";
        const QByteArray noPresharedKey = "preshared_key=" + QByteArray(64, '0') + '\n';
        const QString text = configText("198.51.100.20", "0.0.0.0/0, ::/0");
        QTest::newRow("first peer") << text << QString()
                                    << "set=1\n" + privateKey + "replace_peers=true\n" + newPeer + noPresharedKey +
                                           peerRest;
        const QString otherServer = QString::fromLatin1(QByteArray(32, 'z').toBase64());
        QTest::newRow("another server") << text << otherServer
                                        << "set=1\n" + privateKey + "public_key=" + QByteArray(32, 'z').toHex() +
                                               "\nremove=true\n" + newPeer + noPresharedKey + peerRest;
        QTest::newRow("same server") << text << QString::fromLatin1(QByteArray(32, 'y').toBase64())
                                     << "set=1\n" + privateKey + newPeer + noPresharedKey + peerRest;
        QString withPresharedKey = text;
        withPresharedKey.replace(
            QStringLiteral("PersistentKeepalive = 25\n"),
            QStringLiteral("PresharedKey = %1\n").arg(QString::fromLatin1(QByteArray(32, 'p').toBase64())));
        QTest::newRow("preshared key, no keepalive")
            << withPresharedKey << otherServer
            << "set=1\n" + privateKey + "public_key=" + QByteArray(32, 'z').toHex() + "\nremove=true\n" + newPeer +
                   "preshared_key=" + QByteArray(32, 'p').toHex() +
                   "\nendpoint=198.51.100.20:51820\npersistent_keepalive_interval=0\nreplace_allowed_ips=true\n"
                   "allowed_ip=0.0.0.0/0\nallowed_ip=::/0\n\n";
    }
    void controlSocketRequest() {
        QFETCH(QString, config);
        QFETCH(QString, runningPeer);
        QFETCH(QByteArray, expected);
        QCOMPARE(parsed(config).renderForUapi(TunnelControl::kFwmark, runningPeer), expected);
    }

    // A helper that starts after a crash clears what the crashed one may have left, before any client comes.
    void leftoversClearedOnceAtStart() {
        RecordingSystem system;
        system.linkUp = true;
        TunnelControl tunnel(system, m_options, &system);
        QVERIFY(runTask(tunnel.clearLeftovers(), 5000));
        const QStringList cleared = system.take();
        QCOMPARE(cleared.first(), QStringLiteral("ip link delete dev korvane0"));
        QCOMPARE(cleared.mid(1), kOwnRoutesRemoved);
        QVERIFY(runTask(tunnel.bringUp(parsed(configText("198.51.100.10", "0.0.0.0/0"))), 5000));
        QCOMPARE(system.take(), QStringList{QStringLiteral("ip link add dev korvane0 type wireguard")} + kUserspaceUp);
    }

private:
    QTemporaryDir m_dir;
    HelperOptions m_options;
};

QTEST_GUILESS_MAIN(TestTunnelCommands)
#include "tst_tunnel_commands.moc"
