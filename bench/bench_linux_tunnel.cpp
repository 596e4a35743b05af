// Click to first ping on Linux, and a switch to the first ping through the new server: the Linux engine through
// korvane-tunnel-helper against the same steps run by hand with wg and ip (one shell script in the same namespace),
// to WireGuard servers in private network namespaces. Runs alternate (helper, then by hand, in pairs) after one
// warm-up pair, so neither side gets the quieter moments of a shared machine. Prints medians and the lines
// "connect_ratio", "switch_ratio", "helper_commands_per_connect" and "by_hand_commands_per_connect".
// Needs root with CAP_NET_ADMIN (see docs/linux-tunnel.md).
#include "coro_test.h"
#include "netns_lab.h"

#include "service/engine/linux/linux_wireguard_engine.h"
#include "service/vpn_stage.h"
#include "core/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int kPairs = 7;

/// Pings server `index` until the first answer (at most ten tries); false when none came.
bool firstPing(const NetnsLab& lab, int index) {
    for (int i = 0; i < 10; ++i)
        if (lab.ping(lab.serverTunnelAddress(index)))
            return true;
    return false;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

/// The steps a person would type: the interface, its keys and peer, address, link, the default route through the
/// tunnel with the endpoint kept outside it.
QStringList byHandSteps(const QString& name, const QString& wgFile) {
    return {QStringLiteral("wireguard-go %1 2>/dev/null").arg(name),
            QStringLiteral("wg setconf %1 %2").arg(name, wgFile),
            QStringLiteral("wg set %1 fwmark 51820").arg(name),
            QStringLiteral("ip address add 10.66.0.2/32 dev %1").arg(name),
            QStringLiteral("ip link set dev %1 mtu 1420 up").arg(name),
            QStringLiteral("ip route replace default dev %1 table 51820").arg(name),
            QStringLiteral("ip rule add not fwmark 51820 table 51820"),
            QStringLiteral("ip rule add table main suppress_prefixlength 0")};
}

QString pingScript(const NetnsLab& lab, int index) {
    return QStringLiteral("ping -c1 -W1 -n %1 >/dev/null || ping -c1 -W1 -n %1 >/dev/null\n")
        .arg(lab.serverTunnelAddress(index));
}

QString byHandTeardown(const QString& name) {
    return QStringLiteral("ip link delete dev %1\n"
                          "ip rule delete table 51820\n"
                          "ip rule delete table main suppress_prefixlength 0\n")
        .arg(name);
}

/// The configuration for `wg` alone (without the lines it does not read), in a file only root can read.
QString writeWgFile(const NetnsLab& lab, int index, const QString& path) {
    QString wgText = lab.clientConfig(index);
    wgText.remove(QRegularExpression(QStringLiteral("(?m)^(Address|DNS) = .*\\n")));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wgText.toUtf8()) < 0)
        return QString();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

int helperCommandLines(const NetnsLab& lab) {
    return static_cast<int>(lab.helperLog().count(QStringLiteral("[Helper] $ ")));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString reason = NetnsLab::unavailableReason();
    if (!reason.isEmpty()) {
        out << "bench_linux_tunnel: " << reason << '\n';
        return 1;
    }
    NetnsLab lab(2);
    if (!lab.setUp() || !lab.startHelper()) {
        out << "bench_linux_tunnel: lab failed: " << lab.error() << '\n';
        return 1;
    }
    std::unique_ptr<Clock> clock = makeSystemClock();
    LinuxWireguardEngine engine(*clock,
                                std::make_unique<TunnelHelperClient>(*clock, lab.socketPath(), lab.interfaceName()));

    const QString wgFirst = writeWgFile(lab, 0, lab.stateDir() + QStringLiteral("-by-hand-0.conf"));
    const QString wgSecond = writeWgFile(lab, 1, lab.stateDir() + QStringLiteral("-by-hand-1.conf"));
    if (wgFirst.isEmpty() || wgSecond.isEmpty())
        return 1;
    const QString name = lab.interfaceName() + QStringLiteral("h");
    const QStringList steps = byHandSteps(name, wgFirst);
    const QString byHandUp = QStringLiteral("set -e\n") + steps.join(QLatin1Char('\n')) + QLatin1Char('\n');
    const auto shell = [&lab](const QString& script) {
        return lab.inClient({QStringLiteral("sh"), QStringLiteral("-c"), script});
    };

    std::vector<double> helperConnect, handConnect, helperSwitch, handSwitch;
    std::vector<int> commandsPerConnect;
    for (int pair = 0; pair <= kPairs; ++pair) {
        const bool warmUp = pair == 0;

        // Through the helper: connect, then switch to the second server in place.
        const int commandsBefore = helperCommandLines(lab);
        QElapsedTimer timer;
        timer.start();
        if (!runTask(engine.startVpn(VpnConfig{lab.clientConfig(0)}, false), 30000) ||
            engine.stage() != VpnStage::Connected || !firstPing(lab, 0)) {
            out << "bench_linux_tunnel: no tunnel through the helper\n" << lab.helperLog();
            return 1;
        }
        const double connectMs = msSince(timer);
        const int commands = helperCommandLines(lab) - commandsBefore;
        timer.restart();
        if (!runTask(engine.startVpn(VpnConfig{lab.clientConfig(1)}, false), 30000) ||
            engine.stage() != VpnStage::Connected || !firstPing(lab, 1)) {
            out << "bench_linux_tunnel: no switch through the helper\n" << lab.helperLog();
            return 1;
        }
        const double switchMs = msSince(timer);
        runTask(engine.stopVpn(false), 30000);

        // By hand: the same connect, then `wg syncconf` to the second server.
        timer.restart();
        const LabRun up = shell(byHandUp + pingScript(lab, 0));
        const double handConnectMs = msSince(timer);
        timer.restart();
        const LabRun moved =
            shell(QStringLiteral("set -e\nwg syncconf %1 %2\n").arg(name, wgSecond) + pingScript(lab, 1));
        const double handSwitchMs = msSince(timer);
        shell(byHandTeardown(name));
        if (!up.ok() || !moved.ok()) {
            out << "bench_linux_tunnel: the steps by hand failed: " << up.output << moved.output << '\n';
            return 1;
        }
        if (warmUp)
            continue;
        helperConnect.push_back(connectMs);
        helperSwitch.push_back(switchMs);
        handConnect.push_back(handConnectMs);
        handSwitch.push_back(handSwitchMs);
        commandsPerConnect.push_back(commands);
    }
    QFile::remove(wgFirst);
    QFile::remove(wgSecond);

    // The kill switch on a running tunnel: one nftables table put in place, and taken away again.
    if (!runTask(engine.startVpn(VpnConfig{lab.clientConfig(0)}, false), 30000)) {
        out << "bench_linux_tunnel: no tunnel for the kill switch figures\n";
        return 1;
    }
    std::vector<double> applyMs;
    std::vector<double> removeMs;
    for (int i = 0; i < kPairs; ++i) {
        QElapsedTimer timer;
        timer.start();
        runTask(engine.updateKillSwitch(true), 30000);
        applyMs.push_back(msSince(timer));
        timer.restart();
        runTask(engine.updateKillSwitch(false), 30000);
        removeMs.push_back(msSince(timer));
    }
    runTask(engine.stopVpn(false), 30000);

    std::sort(commandsPerConnect.begin(), commandsPerConnect.end());
    const double connectHelper = median(helperConnect);
    const double connectHand = median(handConnect);
    const double switchHelper = median(helperSwitch);
    const double switchHand = median(handSwitch);
    const auto ms = [](double value) { return QString::number(value, 'f', 1); };
    out << "medians of " << kPairs << " alternated pairs after one warm-up pair\n";
    out << "click to first ping: through the helper " << ms(connectHelper) << " ms, by hand " << ms(connectHand)
        << " ms\n";
    out << "switch to first ping: through the helper " << ms(switchHelper) << " ms, wg syncconf by hand "
        << ms(switchHand) << " ms\n";
    out << "kill switch: apply " << ms(median(applyMs)) << " ms, remove " << ms(median(removeMs)) << " ms\n";
    out << "connect_ratio " << QString::number(connectHelper / connectHand, 'f', 2) << '\n';
    out << "switch_ratio " << QString::number(switchHelper / switchHand, 'f', 2) << '\n';
    out << "helper_commands_per_connect " << commandsPerConnect[commandsPerConnect.size() / 2] << '\n';
    out << "by_hand_commands_per_connect " << steps.size() << '\n';
    return 0;
}
