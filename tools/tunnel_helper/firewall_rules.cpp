#include "firewall_rules.h"

QString renderFirewallRemoval() {
    // Declaring the table first makes the delete succeed whether or not it exists.
    return QStringLiteral("table inet %1\ndelete table inet %1\n").arg(kFirewallTable);
}

QString renderFirewall(const FirewallPlan& plan) {
    QString text = renderFirewallRemoval();
    if (!plan.needsTable())
        return text;
    const QString policy = plan.armed ? QStringLiteral("drop") : QStringLiteral("accept");
    text += QStringLiteral("table inet %1 {\n").arg(kFirewallTable);
    text += QStringLiteral("    chain output {\n");
    text += QStringLiteral("        type filter hook output priority filter; policy %1;\n").arg(policy);
    text += QStringLiteral("        oifname \"lo\" accept\n");
    if (plan.blockIpv6)
        text += QStringLiteral("        meta nfproto ipv6 ip6 daddr != { fe80::/10, ff00::/8 } drop\n");
    if (plan.armed) {
        text += QStringLiteral("        oifname \"%1\" accept\n").arg(plan.interfaceName);
        if (plan.endpoint) {
            const bool v6 = plan.endpoint->address.v6;
            text += QStringLiteral("        %1 daddr %2 udp dport %3 accept\n")
                        .arg(v6 ? QStringLiteral("ip6") : QStringLiteral("ip"), plan.endpoint->address.toString())
                        .arg(plan.endpoint->port);
        }
        // Name lookups only through the tunnel, even towards a resolver on the local network.
        text += QStringLiteral("        meta l4proto { tcp, udp } th dport 53 drop\n");
        text += QStringLiteral("        ip daddr { 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16, "
                               "224.0.0.0/4, 255.255.255.255 } accept\n");
        text += QStringLiteral("        ip6 daddr { fe80::/10, fc00::/7, ff00::/8 } accept\n");
    }
    text += QStringLiteral("    }\n}\n");
    return text;
}
