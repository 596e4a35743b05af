// The helper's reading of a WireGuard configuration: only the keys the client writes, each value checked, so a
// server's configuration can never make the root helper run or route anything else.

#include "caller_check.h"
#include "helper_request.h"
#include "log_limiter.h"
#include "wireguard_config.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kValid = QStringLiteral("[Interface]\n"
                                      "PrivateKey = vVvLsPHXvabshwfXd8bxP6YN5igcX3jeP2GLGpI/A7s=\n"
                                      "Address = 10.66.1.2/32\n"
                                      "DNS = 10.66.0.1\n"
                                      "\n"
                                      "[Peer]\n"
                                      "PublicKey = N2hHLurexGMow8wSI56ecSAhAPjfATXGN/X7Kt8qSlA=\n"
                                      "AllowedIPs = 0.0.0.0/0, ::/0\n"
                                      "Endpoint = 203.0.113.66:51820\n"
                                      "PersistentKeepalive = 25\n");

QString withLine(const QString& marker, const QString& line) {
    QString changed = kValid;
    return changed.replace(marker, marker + QLatin1Char('\n') + line);
}

} // namespace

class HelperRequestTest : public QObject {
    Q_OBJECT

    // Programs for the split tunnelling rows: an executable, a link to it, a file that is not executable.
    QTemporaryDir m_programs;

    std::variant<HelperRequest, RequestError> splitRequest(QByteArray apps, const QByteArray& ranges) {
        apps.replace("@DIR@", QFile::encodeName(m_programs.path()));
        return parseHelperRequest("{\"command\":\"split_tunnel\",\"apps\":" + apps + ",\"ranges\":" + ranges + "}",
                                  QStringLiteral("korvane0"));
    }

private slots:
    void initTestCase() {
        QFile program(m_programs.filePath(QStringLiteral("app")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        QVERIFY(program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(QFile::link(program.fileName(), m_programs.filePath(QStringLiteral("link"))));
        QFile data(m_programs.filePath(QStringLiteral("data")));
        QVERIFY(data.open(QIODevice::WriteOnly));
    }

    void splitTunnelRequests_data() {
        QTest::addColumn<QByteArray>("apps");
        QTest::addColumn<QByteArray>("ranges");
        QTest::addColumn<QString>("refusal"); // empty: accepted

        QTest::newRow("nothing excluded (off)") << QByteArray("[]") << QByteArray("[]") << QString();
        QTest::newRow("a program and both families")
            << QByteArray("[\"@DIR@/app\"]") << QByteArray("[\"10.0.0.0/8\",\"2001:db8::/32\",\"192.0.2.7\"]")
            << QString();
        const QString notNormal = QStringLiteral("is not an absolute, normalised path");
        QTest::newRow("relative path") << QByteArray(R"(["app"])") << QByteArray("[]") << notNormal;
        QTest::newRow("dot-dot") << QByteArray("[\"@DIR@/../x/app\"]") << QByteArray("[]") << notNormal;
        QTest::newRow("dot") << QByteArray("[\"@DIR@/./app\"]") << QByteArray("[]") << notNormal;
        QTest::newRow("double slash") << QByteArray("[\"@DIR@//app\"]") << QByteArray("[]") << notNormal;
        QTest::newRow("control character") << QByteArray(R"(["@DIR@/app
"])") << QByteArray("[]") << QStringLiteral("control character");
        QTest::newRow("delete character")
            << QByteArray("[\"@DIR@/app\"]") << QByteArray("[]") << QStringLiteral("control character");
        const QString notExecutable = QStringLiteral("is not an existing executable file");
        QTest::newRow("missing") << QByteArray("[\"@DIR@/missing\"]") << QByteArray("[]") << notExecutable;
        QTest::newRow("directory") << QByteArray("[\"@DIR@\"]") << QByteArray("[]") << notExecutable;
        QTest::newRow("not executable") << QByteArray("[\"@DIR@/data\"]") << QByteArray("[]") << notExecutable;
        QTest::newRow("path too long") << "[\"/" + QByteArray(4100, 'a') + "\"]" << QByteArray("[]")
                                       << QStringLiteral("longer than 4095");
        QTest::newRow("path not a text") << QByteArray("[5]") << QByteArray("[]") << QStringLiteral("paths (texts)");
        QByteArray many = "[";
        for (int i = 0; i < 65; ++i)
            many += QByteArray(i ? "," : "") + "\"@DIR@/app\"";
        QTest::newRow("65 programs") << many + "]" << QByteArray("[]")
                                     << QStringLiteral("at most 64 excluded programs");
        QTest::newRow("bits after the prefix") << QByteArray("[]") << QByteArray("[\"10.0.0.1/8\"]")
                                               << QStringLiteral("excluded range \"10.0.0.1/8\" refused");
        QTest::newRow("prefix past the family")
            << QByteArray("[]") << QByteArray("[\"2001:db8::/129\"]") << QStringLiteral("refused");
        QTest::newRow("host name") << QByteArray("[]") << QByteArray("[\"example.com/24\"]")
                                   << QStringLiteral("refused");
        QTest::newRow("nft syntax in a range")
            << QByteArray("[]") << QByteArray("[\"10.0.0.0/8 } accept\"]") << QStringLiteral("refused");
        QTest::newRow("range not a text") << QByteArray("[]") << QByteArray("[true]") << QStringLiteral("not a text");
        QByteArray ranges = "[";
        for (int i = 0; i < 257; ++i)
            ranges += QByteArray(i ? "," : "") + "\"10.0." + QByteArray::number(i / 256) + "." +
                      QByteArray::number(i % 256) + "\"";
        QTest::newRow("257 ranges") << QByteArray("[]") << ranges + "]"
                                    << QStringLiteral("at most 256 excluded ranges");
        QTest::newRow("processes with programs")
            << QByteArray("[\"@DIR@/app\"],\"pids\":[2,4194304]") << QByteArray("[]") << QString();
        QTest::newRow("process id not a number") << QByteArray("[\"@DIR@/app\"],\"pids\":[\"1; reboot\"]")
                                                 << QByteArray("[]") << QStringLiteral("holds process ids");
        QTest::newRow("process id 1") << QByteArray("[\"@DIR@/app\"],\"pids\":[1]") << QByteArray("[]")
                                      << QStringLiteral("holds process ids");
        QTest::newRow("process id fraction")
            << QByteArray("[\"@DIR@/app\"],\"pids\":[2.5]") << QByteArray("[]") << QStringLiteral("holds process ids");
        QTest::newRow("processes without programs")
            << QByteArray("[],\"pids\":[1234]") << QByteArray("[]") << QStringLiteral("only along with");
        QTest::newRow("lists missing") << QByteArray("\"@DIR@/app\"") << QByteArray("[]")
                                       << QStringLiteral("are lists");
    }

    void splitTunnelRequests() {
        QFETCH(QByteArray, apps);
        QFETCH(QByteArray, ranges);
        QFETCH(QString, refusal);
        const auto parsed = splitRequest(apps, ranges);
        if (refusal.isEmpty()) {
            const auto* error = std::get_if<RequestError>(&parsed);
            QVERIFY2(!error, qPrintable(error ? error->message : QString()));
            QVERIFY(std::holds_alternative<SplitTunnelRequest>(std::get<HelperRequest>(parsed)));
            return;
        }
        QVERIFY(std::holds_alternative<RequestError>(parsed));
        QVERIFY2(std::get<RequestError>(parsed).message.contains(refusal),
                 qPrintable(std::get<RequestError>(parsed).message));
    }

    void aLinkIsTheProgramItNames() {
        // The kernel shows the file it runs, so a link and its target are the same program, kept once.
        const auto parsed = splitRequest("[\"@DIR@/link\",\"@DIR@/app\"]", "[\"10.0.0.0/8\",\"10.0.0.0/8\"]");
        QVERIFY(std::holds_alternative<HelperRequest>(parsed));
        const auto& request = std::get<SplitTunnelRequest>(std::get<HelperRequest>(parsed));
        QCOMPARE(request.apps, QStringList{QDir(m_programs.path()).canonicalPath() + QStringLiteral("/app")});
        QCOMPARE(request.ranges.size(), 1);
    }

    void refusedConfigurations_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("expected");
        const QString iface = QStringLiteral("[Interface]");
        const QString peer = QStringLiteral("[Peer]");
        for (const char* key : {"PostUp = touch /tmp/owned", "PreUp = id", "PostDown = id", "PreDown = id",
                                "Table = off", "SaveConfig = true", "FwMark = 1", "ListenPort = 1"})
            QTest::addRow("%s", key) << withLine(iface, QLatin1String(key))
                                     << QStringLiteral("is not accepted in [Interface]");
        QTest::newRow("peer key in interface") << withLine(iface, QStringLiteral("Endpoint = 192.0.2.4:5"))
                                               << QStringLiteral("is not accepted in [Interface]");
        QTest::newRow("hook in peer") << withLine(peer, QStringLiteral("PostUp = id"))
                                      << QStringLiteral("is not accepted in [Peer]");
        QTest::newRow("key before any section")
            << QStringLiteral("PostUp = id\n") + kValid << QStringLiteral("outside a section");
        QTest::newRow("second interface") << withLine(peer, iface) << QStringLiteral("only one [Interface]");
        QTest::newRow("second peer") << withLine(peer, peer) << QStringLiteral("only one [Peer]");
        QTest::newRow("unknown section") << withLine(iface, QStringLiteral("[Wireguard]"))
                                         << QStringLiteral("unknown section");
        QTest::newRow("line without a value")
            << withLine(iface, QStringLiteral("PrivateKey")) << QStringLiteral("expected \"Key = value\"");
        QTest::newRow("short private key")
            << withLine(iface, QStringLiteral("PrivateKey = c2hvcnQ=")) << QStringLiteral("PrivateKey is not");
        QTest::newRow("31-byte public key")
            << withLine(peer, QStringLiteral("PublicKey = ") + QString::fromLatin1(QByteArray(31, 'k').toBase64()))
            << QStringLiteral("PublicKey is not");
        QTest::newRow("33-byte key in 44 characters")
            << withLine(peer, QStringLiteral("PublicKey = ") + QString::fromLatin1(QByteArray(33, 'k').toBase64()))
            << QStringLiteral("PublicKey is not");
        QTest::newRow("preshared key not base64")
            << withLine(peer, QStringLiteral("PresharedKey = not-a-key")) << QStringLiteral("PresharedKey is not");
        QTest::newRow("address octet") << withLine(iface, QStringLiteral("Address = 10.66.0.300/32"))
                                       << QStringLiteral("is not an address");
        QTest::newRow("address prefix") << withLine(iface, QStringLiteral("Address = 10.66.0.3/33"))
                                        << QStringLiteral("is not an address");
        QTest::newRow("address short form")
            << withLine(iface, QStringLiteral("Address = 10.1/8")) << QStringLiteral("is not an address");
        QTest::newRow("address with scope")
            << withLine(iface, QStringLiteral("Address = fe80::1%eth0/64")) << QStringLiteral("is not an address");
        QTest::newRow("mtu") << withLine(iface, QStringLiteral("MTU = 90000")) << QStringLiteral("MTU must be");
        QTest::newRow("dns name") << withLine(iface, QStringLiteral("DNS = dns.example"))
                                  << QStringLiteral("is not an IP address");
        QTest::newRow("allowed ips without prefix")
            << withLine(peer, QStringLiteral("AllowedIPs = 10.1.2.3")) << QStringLiteral("is not a CIDR");
        QTest::newRow("endpoint without port")
            << withLine(peer, QStringLiteral("Endpoint = 198.51.100.2")) << QStringLiteral("Endpoint must be");
        QTest::newRow("endpoint port") << withLine(peer, QStringLiteral("Endpoint = 198.51.100.2:70000"))
                                       << QStringLiteral("Endpoint must be");
        QTest::newRow("endpoint name") << withLine(peer, QStringLiteral("Endpoint = vpn.example:51820"))
                                       << QStringLiteral("Endpoint must be");
        QTest::newRow("endpoint with a command")
            << withLine(peer, QStringLiteral("Endpoint = 198.51.100.2:51820;reboot"))
            << QStringLiteral("Endpoint must be");
        QTest::newRow("ipv6 endpoint without brackets")
            << withLine(peer, QStringLiteral("Endpoint = 2001:db8::1:51820")) << QStringLiteral("Endpoint must be");
        QTest::newRow("keepalive") << withLine(peer, QStringLiteral("PersistentKeepalive = -1"))
                                   << QStringLiteral("PersistentKeepalive must be");
        QTest::newRow("no peer") << kValid.left(kValid.indexOf(peer)) << QStringLiteral("[Peer] with PublicKey");
        // Each route and address is a step of the bring-up: a long list would keep every other client waiting.
        QStringList prefixes;
        for (int i = 0; i <= kMaxAllowedIps; ++i)
            prefixes << QStringLiteral("10.%1.%2.0/24").arg(i / 256).arg(i % 256);
        QTest::newRow("too many AllowedIPs")
            << withLine(peer, QStringLiteral("AllowedIPs = ") + prefixes.join(QStringLiteral(", ")))
            << QStringLiteral("at most 64 AllowedIPs");
        QStringList addresses;
        for (int i = 0; i < kMaxAddresses; ++i)
            addresses << QStringLiteral("10.67.0.%1/32").arg(i + 1);
        QTest::newRow("too many addresses")
            << withLine(iface, QStringLiteral("Address = ") + addresses.join(QStringLiteral(", ")))
            << QStringLiteral("at most 8 addresses");
    }

    void refusedConfigurations() {
        QFETCH(QString, config);
        QFETCH(QString, expected);
        const auto parsed = parseWireGuardConfig(config);
        QVERIFY(std::holds_alternative<ConfigError>(parsed));
        QVERIFY2(std::get<ConfigError>(parsed).message.contains(expected),
                 qPrintable(std::get<ConfigError>(parsed).message));
    }

    void acceptedConfigurationIsRenderedWithoutItsExtras() {
        const QString config =
            QString(kValid)
                .replace(QStringLiteral("Address = 10.66.1.2/32"),
                         QStringLiteral("Address = 10.66.1.2/32, fd00::2/128\nMTU = 1380"))
                .replace(QStringLiteral("203.0.113.66:51820"), QStringLiteral("[2001:DB8::1]:51820"));
        const auto parsed = parseWireGuardConfig(config);
        QVERIFY(std::holds_alternative<WireGuardConfig>(parsed));
        const WireGuardConfig& wg = std::get<WireGuardConfig>(parsed);
        QCOMPARE(wg.addresses.size(), 2);
        QCOMPARE(wg.mtu, 1380);
        QCOMPARE(wg.peer.endpoint.toString(), QStringLiteral("[2001:db8::1]:51820"));
        QVERIFY(wg.tunnelsIpv4() && wg.tunnelsIpv6());
        // What wg reads: keys and the peer only; addresses, DNS and MTU are the helper's to apply.
        const QString rendered = wg.renderForWg(51820);
        QVERIFY(!rendered.contains(QLatin1String("Address")));
        QVERIFY(!rendered.contains(QLatin1String("DNS")));
        QVERIFY(rendered.contains(QLatin1String("FwMark = 51820")));
    }

    void peerGroups_data() {
        // What SO_PEERGROUPS answers: the result of each call (0, or the errno of a failure) and the groups the
        // kernel fills in (all of them, or as many as fit).
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("groupsOfCaller");
        QTest::addColumn<int>("expected");
        QTest::newRow("fits at once") << QList<int>{0} << 3 << 3;
        QTest::newRow("grows once on ERANGE") << QList<int>{ERANGE, 0} << 100 << 100;
        // A failure that fills nothing must give no groups, never the untouched buffer (64 times group 0 = root).
        QTest::newRow("other failure") << QList<int>{EINVAL} << 3 << 0;
        QTest::newRow("not supported") << QList<int>{ENOPROTOOPT} << 3 << 0;
        QTest::newRow("second call fails") << QList<int>{ERANGE, EFAULT} << 100 << 0;
    }

    void peerGroups() {
        QFETCH(QList<int>, answers);
        QFETCH(int, groupsOfCaller);
        QFETCH(int, expected);
        int call = 0;
        const std::vector<gid_t> groups = readPeerGroups([&](gid_t* list, socklen_t* size) {
            const int answer = answers.value(call++, EINVAL);
            const socklen_t needed = static_cast<socklen_t>(groupsOfCaller * sizeof(gid_t));
            if (answer == ERANGE || (answer == 0 && *size < needed)) {
                *size = needed;
                errno = ERANGE;
                return -1;
            }
            if (answer != 0) {
                errno = answer;
                return -1;
            }
            for (int i = 0; i < groupsOfCaller; ++i)
                list[i] = static_cast<gid_t>(1000 + i);
            *size = needed;
            return 0;
        });
        QCOMPARE(int(groups.size()), expected);
        for (const gid_t gid : groups)
            QVERIFY(gid >= 1000);
    }

    void refusalLogIsLimited() {
        LogLimiter limiter(10, 10000);
        int logged = 0;
        for (int i = 0; i < 1000; ++i)
            logged += limiter.admit(i).log ? 1 : 0;
        QCOMPARE(logged, 10);
        // The next window logs again and first says how many were left out.
        const LogLimiter::Verdict next = limiter.admit(10000);
        QVERIFY(next.log);
        QCOMPARE(next.suppressedBefore, 990);
        QCOMPARE(limiter.admit(10001).suppressedBefore, 0);
    }
};

QTEST_GUILESS_MAIN(HelperRequestTest)
#include "tst_helper_request.moc"
