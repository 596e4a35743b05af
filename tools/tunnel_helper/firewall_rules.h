#pragma once
// The helper's one nftables table. Every change rewrites the whole table in one `nft -f` transaction, so there is
// never a moment with half a rule set.

#include "wireguard_config.h"

#include <QString>

#include <optional>

struct FirewallPlan {
    /// Kill switch on: everything is dropped but loopback, the tunnel, the endpoint and local networks.
    bool armed = false;
    /// IPv6 is not carried by the tunnel, so it must not leave the machine either.
    bool blockIpv6 = false;
    QString interfaceName;
    std::optional<WireGuardEndpoint> endpoint;

    bool needsTable() const { return armed || blockIpv6; }
};

inline constexpr QLatin1StringView kFirewallTable{"korvane"};

/// The `nft -f` input that replaces (or, with nothing to enforce, removes) the table.
QString renderFirewall(const FirewallPlan& plan);
/// The `nft -f` input that removes the table whatever it holds.
QString renderFirewallRemoval();
