/*
 * Builds the kill switch's firewall scripts as netsh command lines. The on and off scripts both
 * start by deleting every named allow rule. Running either script again, or moving from the
 * local-network variant to the plain one, therefore leaves no old rule behind. The on script adds
 * its allow rules and then blocks outbound traffic; the off script allows outbound traffic again.
 */
#include "service/wireguard/kill_switch_scripts.h"

#include "service/wireguard/batch_quoting.h"

namespace {

QStringList deleteRuleLines() {
    // Rules that only the local-network variant adds are deleted here too. Output is discarded
    // because a rule that is absent makes delete fail.
    QStringList lines;
    // AllowVPN is the private ranges' rule of earlier versions, which opened them whatever the user chose.
    for (const char* rule :
         {"AllowVPN", "AllowLAN", "AllowLocal", "AllowDNS", "AllowDHCP", "AllowWG", "AllowWGExe", "AllowVPNCore"})
        lines << QStringLiteral("netsh advfirewall firewall delete rule name=KorvaneVPN_KillSwitch_%1 >nul 2>&1")
                     .arg(QLatin1String(rule));
    return lines;
}

QString addRule(const char* rule, const QString& matching) {
    return QStringLiteral("netsh advfirewall firewall add rule name=KorvaneVPN_KillSwitch_%1 dir=out action=allow %2")
        .arg(QLatin1String(rule), matching);
}

} // namespace

namespace KillSwitchScripts {

// Joined with commas and no spaces, because netsh reads remoteip as one argument.
QString localNetworkRanges() {
    return QStringLiteral("10.0.0.0/8,172.16.0.0/12,192.168.0.0/16,169.254.0.0/16,224.0.0.0/4,fe80::/10,fc00::/7,"
                          "ff00::/8");
}

QStringList onLines(const QString& wireguardExe, bool allowLocalNetwork) {
    QStringList lines{QStringLiteral("@echo off")};
    lines << deleteRuleLines();
    if (allowLocalNetwork)
        lines << addRule("AllowLAN", QStringLiteral("interface=any remoteip=") + localNetworkRanges())
              << addRule("AllowLocal", QStringLiteral("remoteip=localsubnet"));
    // The allow rules exist before the policy turns to block outbound, so the tunnel's own traffic
    // is never left without a rule.
    lines << addRule("AllowDNS", QStringLiteral("protocol=udp remoteport=53"))
          << addRule("AllowDHCP", QStringLiteral("protocol=udp localport=68 remoteport=67"))
          << addRule("AllowWG", QStringLiteral("protocol=udp remoteport=51820"))
          << addRule("AllowWGExe", QStringLiteral("program=") + BatchQuoting::quoted(wireguardExe))
          << QStringLiteral("netsh advfirewall set allprofiles firewallpolicy blockinbound,blockoutbound");
    return lines;
}

QStringList offLines() {
    QStringList lines{QStringLiteral("@echo off")};
    lines << deleteRuleLines();
    lines << QStringLiteral("netsh advfirewall set allprofiles firewallpolicy blockinbound,allowoutbound");
    return lines;
}

} // namespace KillSwitchScripts
