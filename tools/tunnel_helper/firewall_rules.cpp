#include "firewall_rules.h"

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
    text += QStringLiteral("}\n");
    return text;
}
