#pragma once
// The helper's one nftables table. Every change rewrites the whole table in one `nft -f` transaction, so there is
// never a moment with half a rule set. The same rules guard the machine's own traffic (output) and what it routes
// for others (forward: containers, VMs, a shared connection), for IPv4 and IPv6 alike.

#include "split_tunnel.h"
#include "wireguard_config.h"

#include <QString>

#include <optional>

struct FirewallPlan {
    /// Kill switch on: everything is dropped but loopback, the tunnel, the tunnel's own packets to its endpoint and
    /// the link-local traffic that keeps the link itself working.
    bool armed = false;
    /// Armed, the private ranges (10/8, 172.16/12, 192.168/16, fc00::/7) stay reachable too; name lookups there not.
    bool allowLocalNetwork = false;
    /// IPv6 is not carried by the tunnel, so it must not leave the machine either.
    bool blockIpv6 = false;
    QString interfaceName;
    /// The mark the tunnel puts on its own packets: only those may reach the endpoint outside the tunnel.
    int tunnelMark = 0;
    std::optional<WireGuardEndpoint> endpoint;
    /// Split tunnelling: packets of sockets made in these cgroups, and to these ranges, get `splitMark` and leave
    /// outside the tunnel (through the block too).
    QList<SplitCgroupMatch> splitCgroups;
    QList<IpRange> splitRanges;
    int splitMark = 0;

    bool splits() const { return !splitCgroups.isEmpty() || !splitRanges.isEmpty(); }
    bool needsTable() const { return armed || blockIpv6 || splits(); }
};

inline constexpr QLatin1StringView kFirewallTable{"korvane"};

/// The `nft -f` input that replaces (or, with nothing to enforce, removes) the table.
QString renderFirewall(const FirewallPlan& plan);
/// The `nft -f` input that removes the table whatever it holds.
QString renderFirewallRemoval();
