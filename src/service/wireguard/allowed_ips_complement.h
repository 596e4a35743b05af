#pragma once
// Set arithmetic on address ranges for a tunnel's AllowedIPs: what stays in the tunnel when ranges are taken out.
// Pure; the result is the fewest CIDR ranges that cover exactly the remaining addresses.

#include "core/ip_range.h"

#include <QList>

namespace AllowedIpsComplement {
/// The addresses of `routed` that are in no range of `excluded`, IPv4 ranges first, then IPv6, each family in
/// address order. Ranges of either list may overlap one another.
QList<IpRange> subtract(const QList<IpRange>& routed, const QList<IpRange>& excluded);
} // namespace AllowedIpsComplement
