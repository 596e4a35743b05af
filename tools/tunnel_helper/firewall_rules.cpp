#include "firewall_rules.h"

#include <algorithm>

namespace {

enum class Hook { Output, Forward };

QString chain(const FirewallPlan& plan, Hook hook) {
    const bool output = hook == Hook::Output;
    const QString name = output ? QStringLiteral("output") : QStringLiteral("forward");
    const QString policy = plan.armed ? QStringLiteral("drop") : QStringLiteral("accept");
    QString text = QStringLiteral("    chain %1 {\n").arg(name);
    text += QStringLiteral("        type filter hook %1 priority filter; policy %2;\n").arg(name, policy);
    if (output)
        text += QStringLiteral("        oifname \"lo\" accept\n");
    if (output && plan.splits()) {
        // Excluded by the user: leaves outside the tunnel, also through the block and with IPv6 not tunnelled.
        text += QStringLiteral("        meta mark %1 accept\n").arg(plan.splitMark);
    }
    if (plan.blockIpv6 && output) {
        // The tunnel's own packets (marked) are not IPv6 beside the tunnel: a server reached over IPv6 still
        // carries an IPv4-only tunnel. Armed, the rules below still let them through to the endpoint only.
        text += QStringLiteral("        meta nfproto ipv6 meta mark != %1 ip6 daddr != { fe80::/10, ff00::/8 } drop\n")
                    .arg(plan.tunnelMark);
    } else if (plan.blockIpv6) {
        text += QStringLiteral("        meta nfproto ipv6 ip6 daddr != { fe80::/10, ff00::/8 } drop\n");
    }
    if (!plan.armed)
        return text + QStringLiteral("    }\n");
    text += QStringLiteral("        oifname \"%1\" accept\n").arg(plan.interfaceName);
    if (!output) {
        // Answers that come back through the tunnel to a machine behind this one.
        text += QStringLiteral("        iifname \"%1\" accept\n").arg(plan.interfaceName);
    }
    if (output && plan.endpoint) {
        // Only the tunnel's own packets carry its mark; any other program's UDP to the endpoint stays blocked.
        const bool v6 = plan.endpoint->address.v6;
        text += QStringLiteral("        meta mark %1 %2 daddr %3 udp dport %4 accept\n")
                    .arg(plan.tunnelMark)
                    .arg(v6 ? QStringLiteral("ip6") : QStringLiteral("ip"), plan.endpoint->address.toString())
                    .arg(plan.endpoint->port);
    }
    if (output) {
        // What the link itself needs (DHCP, neighbour discovery), never routed beyond it.
        text += QStringLiteral("        ip daddr { 169.254.0.0/16, 224.0.0.0/4, 255.255.255.255 } accept\n");
        text += QStringLiteral("        ip6 daddr { fe80::/10, ff00::/8 } accept\n");
    }
    if (plan.allowLocalNetwork) {
        // Name lookups only through the tunnel, even towards a resolver on the local network.
        text += QStringLiteral("        meta l4proto { tcp, udp } th dport 53 drop\n");
        text += QStringLiteral("        ip daddr { 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16 } accept\n");
        text += QStringLiteral("        ip6 daddr fc00::/7 accept\n");
    }
    return text + QStringLiteral("    }\n");
}

bool covers(const IpRange& outer, const IpRange& inner) {
    if (outer.family != inner.family || outer.prefixLength > inner.prefixLength)
        return false;
    const int whole = outer.prefixLength / 8;
    if (!std::equal(outer.bytes.begin(), outer.bytes.begin() + whole, inner.bytes.begin()))
        return false;
    const int rest = outer.prefixLength % 8;
    const auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
    return rest == 0 || (outer.bytes[whole] & mask) == (inner.bytes[whole] & mask);
}

/// One family's ranges for an nft set; a range inside another is left out, as nft refuses overlapping elements.
QString rangeSet(const QList<IpRange>& ranges, IpRange::Family family) {
    QStringList texts;
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        const IpRange& range = ranges[i];
        const auto coveredByAnother = [&](qsizetype j) {
            return j != i && covers(ranges[j], range) && (!covers(range, ranges[j]) || j < i);
        };
        bool covered = false;
        for (qsizetype j = 0; j < ranges.size() && !covered; ++j)
            covered = coveredByAnother(j);
        if (range.family == family && !covered)
            texts << range.toString();
    }
    return texts.join(QStringLiteral(", "));
}

/// Marks what is excluded, routes it again by the mark (a route chain does that), keeps the mark on the
/// connection so answers pass reverse-path checks, and gives it the outer interface's address: the socket chose
/// its source by the tunnel's route before the mark was set.
QString splitChains(const FirewallPlan& plan) {
    const QString mark = QString::number(plan.splitMark);
    // The tunnel's own packets keep their mark. A connection stays on the side it started on: one marked at its
    // start keeps the mark, and one that began in the tunnel (before its program was moved, or its range excluded)
    // is never switched outside, where it would leave with the tunnel's address.
    QString text = QStringLiteral("    chain split_mark {\n"
                                  "        type route hook output priority mangle; policy accept;\n"
                                  "        meta mark != 0 return\n"
                                  "        ct mark %1 meta mark set %1 return\n"
                                  "        ct state != new return\n")
                       .arg(mark);
    for (const SplitCgroupMatch& cgroup : plan.splitCgroups)
        text += QStringLiteral("        socket cgroupv2 level %1 \"%2\" meta mark set %3 ct mark set %3\n")
                    .arg(cgroup.level)
                    .arg(cgroup.nftPath, mark);
    if (!plan.splitRanges.isEmpty()) {
        // Name lookups stay in the tunnel, even towards a resolver in an excluded range.
        text += QStringLiteral("        meta l4proto { tcp, udp } th dport 53 return\n");
        const QString v4 = rangeSet(plan.splitRanges, IpRange::Family::V4);
        const QString v6 = rangeSet(plan.splitRanges, IpRange::Family::V6);
        if (!v4.isEmpty())
            text += QStringLiteral("        ip daddr { %1 } meta mark set %2 ct mark set %2\n").arg(v4, mark);
        if (!v6.isEmpty())
            text += QStringLiteral("        ip6 daddr { %1 } meta mark set %2 ct mark set %2\n").arg(v6, mark);
    }
    text += QStringLiteral("    }\n");
    text += QStringLiteral("    chain split_answers {\n"
                           "        type filter hook prerouting priority mangle; policy accept;\n"
                           "        ct mark %1 meta mark set ct mark\n"
                           "    }\n")
                .arg(mark);
    text += QStringLiteral("    chain split_source {\n"
                           "        type nat hook postrouting priority srcnat; policy accept;\n"
                           "        meta mark %1 oifname != \"%2\" masquerade\n"
                           "    }\n")
                .arg(mark, plan.interfaceName);
    return text;
}

} // namespace

QString renderFirewallRemoval() {
    // Declaring the table first makes the delete succeed whether or not it exists.
    return QStringLiteral("table inet %1\ndelete table inet %1\n").arg(kFirewallTable);
}

QString renderFirewall(const FirewallPlan& plan) {
    QString text = renderFirewallRemoval();
    if (!plan.needsTable())
        return text;
    text += QStringLiteral("table inet %1 {\n").arg(kFirewallTable);
    text += chain(plan, Hook::Output);
    text += chain(plan, Hook::Forward);
    if (plan.splits())
        text += splitChains(plan);
    text += QStringLiteral("}\n");
    return text;
}
