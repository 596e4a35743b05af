#pragma once
// Brings the one WireGuard interface up and down with `ip` and `wg`, kernel WireGuard first and wireguard-go when
// the kernel has none (found out once per run). It runs only what a connect needs: nothing is taken down that it
// did not make (or that an earlier run may have left, cleared once at start). The tunnel's routes live in a routing
// table of its own, reached by two rules at priorities of its own that the tunnel's own packets (marked) skip, so
// the endpoint stays reachable without a host route.
// Nothing else is touched: the main table keeps every route (a connected subnet listed in AllowedIPs still wins
// over the tunnel), and other tools' tables and rules (such as wg-quick's 51820) are left alone.

#include "dns_control.h"
#include "helper_options.h"
#include "link_probe.h"
#include "wireguard_config.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class CommandRunner;

struct TunnelStatus {
    bool up = false;
    quint64 rxBytes = 0;
    quint64 txBytes = 0;
    /// Seconds since the epoch (0: none yet); nothing when it could not be read.
    std::optional<qint64> latestHandshake;
};

class TunnelControl {
public:
    /// Mark on the tunnel's own packets and the number of its routing table ("KV").
    static constexpr int kFwmark = 0x4b56;
    /// Priorities of the helper's two rules: the main table without its default route, then the tunnel's table.
    static constexpr int kSuppressRulePriority = 0x4b56;
    static constexpr int kTunnelRulePriority = 0x4b57;

    /// `probe` reads the interface without processes; the system's own when none is given.
    TunnelControl(CommandRunner& runner, const HelperOptions& options, LinkProbe* probe = nullptr);

    /// The error text, or empty when the tunnel is up; a failure leaves no tunnel behind. prepare() then raise().
    QCoro::Task<QString> bringUp(WireGuardConfig config);
    /// The interface alone, without keys or peer: nothing can go through it or to the server yet, so the firewall
    /// can be put in place meanwhile. A failure leaves no tunnel behind.
    QCoro::Task<QString> prepare();
    /// The keys and the peer, addresses, the link up, routes and rules, DNS: the handshake starts and the tunnel
    /// carries traffic from here on. A failure leaves no tunnel behind.
    QCoro::Task<QString> raise(WireGuardConfig config);
    /// Changes the peer in place: the interface stays up, so nothing outside the tunnel slips out meanwhile.
    QCoro::Task<QString> switchPeer(WireGuardConfig config);
    /// Removes the interface, its routes and rules, and puts DNS back; safe when nothing is up.
    QCoro::Task<> bringDown();
    /// Also clears the routes and rules a helper that crashed may have left; once, before the first client.
    QCoro::Task<> clearLeftovers();
    /// What the kernel still shows of the tunnel (the interface, the helper's rules), or empty when nothing.
    QCoro::Task<QString> leftovers();
    /// `up` is whether the interface exists, whatever the helper believes.
    QCoro::Task<TunnelStatus> status();

    bool isUp() const { return m_current.has_value(); }
    const std::optional<WireGuardConfig>& current() const { return m_current; }

private:
    QCoro::Task<QString> createInterface();
    QCoro::Task<QString> replaceAddresses(QList<CidrAddress> old, WireGuardConfig config);
    QCoro::Task<QString> addRoutes(const WireGuardConfig& config);
    /// The `ip` lines (without `ip -4`/`-6`) of the tunnel's routes and its two rules in one family; none when the
    /// peer allows nothing of that family.
    QStringList routeLines(const WireGuardConfig& config, bool v6) const;
    /// Runs the lines of one family in one `ip -batch`.
    QCoro::Task<QString> ipBatch(bool v6, QStringList lines);
    void markRepliesValid(const WireGuardConfig& config);
    QCoro::Task<> removeRoutes();
    /// The `ip rule delete` lines for the helper's own rules of one family.
    static QStringList ownRules(bool v6);
    /// The keys and the peer: wireguard-go's control socket, or `wg setconf` (`wg syncconf` when `replacedPeerKey`,
    /// the running peer's, is given) with the configuration on standard input.
    QCoro::Task<QString> configurePeer(const WireGuardConfig& config, QString replacedPeerKey);
    QCoro::Task<QString> ip(QString line);
    bool interfaceExists() const;

    CommandRunner& m_runner;
    const HelperOptions& m_options;
    SystemLinkProbe m_systemProbe;
    LinkProbe& m_probe;
    /// The routes and rules of the tunnel may be in place: set once they are added, cleared once removed.
    bool m_routesInstalled = false;
    /// Learnt from the first interface made in this run: kernel WireGuard answered, or wireguard-go was needed.
    std::optional<bool> m_kernelWorks;
    bool m_userspace = false;
    DnsControl m_dns;
    std::optional<WireGuardConfig> m_current;
};
