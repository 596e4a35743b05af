// Click to first ping on Linux: the Linux engine through korvane-tunnel-helper, against the same steps run by hand
// with wg and ip (one shell script in the same namespace), both to a WireGuard server in a private network
// namespace. Prints the medians and their ratio. Needs root with CAP_NET_ADMIN (see docs/linux-tunnel.md).
#include "coro_test.h"
#include "netns_lab.h"

#include "service/engine/linux/linux_wireguard_engine.h"
#include "service/vpn_stage.h"
#include "core/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRuns = 7;

/// Pings until the first answer (at most ten tries); false when none came.
bool firstPing(const NetnsLab& lab) {
    for (int i = 0; i < 10; ++i)
        if (lab.ping(lab.serverTunnelAddress(0)))
            return true;
    return false;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// The steps a person would type: the interface, its keys and peer, address, link, the default route through the
/// tunnel with the endpoint kept outside it, then the ping.
QString byHandScript(const NetnsLab& lab, const QString& name, const QString& wgFile) {
    return QStringLiteral("set -e\n"
                          "wireguard-go %1 2>/dev/null\n"
                          "wg setconf %1 %2\n"
                          "wg set %1 fwmark 51820\n"
                          "ip address add 10.66.0.2/32 dev %1\n"
                          "ip link set dev %1 mtu 1420 up\n"
                          "ip route replace default dev %1 table 51820\n"
                          "ip rule add not fwmark 51820 table 51820\n"
                          "ip rule add table main suppress_prefixlength 0\n")
        .arg(name, wgFile)
        .append(QStringLiteral("ping -c1 -W1 -n %1 >/dev/null || ping -c1 -W1 -n %1 >/dev/null\n")
                    .arg(lab.serverTunnelAddress(0)));
}

QString byHandTeardown(const QString& name) {
    return QStringLiteral("ip link delete dev %1\n"
                          "ip rule delete table 51820\n"
                          "ip rule delete table main suppress_prefixlength 0\n")
        .arg(name);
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
    NetnsLab lab(1);
    if (!lab.setUp() || !lab.startHelper()) {
        out << "bench_linux_tunnel: lab failed: " << lab.error() << '\n';
        return 1;
    }
    std::unique_ptr<Clock> clock = makeSystemClock();
    LinuxWireguardEngine engine(*clock,
                                std::make_unique<TunnelHelperClient>(*clock, lab.socketPath(), lab.interfaceName()));

    std::vector<double> helperMs;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const bool started = runTask(engine.startVpn(VpnConfig{lab.clientConfig(0)}, false), 30000);
        if (!started || engine.stage() != VpnStage::connected || !firstPing(lab)) {
            out << "bench_linux_tunnel: no tunnel through the helper\n" << lab.helperLog();
            return 1;
        }
        helperMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        runTask(engine.stopVpn(false), 30000);
    }

    // The same configuration without the lines wg does not read.
    QString wgText = lab.clientConfig(0);
    wgText.remove(QRegularExpression(QStringLiteral("(?m)^(Address|DNS) = .*\\n")));
    const QString wgFile = lab.stateDir() + QStringLiteral("-by-hand.conf");
    QFile file(wgFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(wgText.toUtf8()) < 0)
        return 1;
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString name = lab.interfaceName() + QStringLiteral("h");

    std::vector<double> handMs;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const LabRun up = lab.inClient({QStringLiteral("sh"), QStringLiteral("-c"), byHandScript(lab, name, wgFile)});
        const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        lab.inClient({QStringLiteral("sh"), QStringLiteral("-c"), byHandTeardown(name)});
        if (!up.ok()) {
            out << "bench_linux_tunnel: the steps by hand failed: " << up.output << '\n';
            return 1;
        }
        handMs.push_back(elapsed);
    }
    QFile::remove(wgFile);

    // The kill switch on a running tunnel: one nftables table put in place, and taken away again.
    if (!runTask(engine.startVpn(VpnConfig{lab.clientConfig(0)}, false), 30000)) {
        out << "bench_linux_tunnel: no tunnel for the kill switch figures\n";
        return 1;
    }
    std::vector<double> applyMs;
    std::vector<double> removeMs;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        runTask(engine.updateKillSwitch(true), 30000);
        applyMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        runTask(engine.updateKillSwitch(false), 30000);
        removeMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    runTask(engine.stopVpn(false), 30000);

    const double helper = median(helperMs);
    const double hand = median(handMs);
    out << "click to first ping, median of " << kRuns << ": through the helper " << QString::number(helper, 'f', 1)
        << " ms, by hand with wg and ip " << QString::number(hand, 'f', 1) << " ms, ratio "
        << QString::number(helper / hand, 'f', 2) << "x (goal: at most 2x)\n";
    out << "kill switch, median of " << kRuns << ": apply " << QString::number(median(applyMs), 'f', 1)
        << " ms, remove " << QString::number(median(removeMs), 'f', 1) << " ms\n";
    return 0;
}
