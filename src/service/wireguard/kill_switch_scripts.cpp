#include "service/wireguard/kill_switch_scripts.h"

#include "service/wireguard/batch_quoting.h"

namespace {

QStringList deleteRuleLines() {
    QStringList lines;
    for (const char* rule :
         {"AllowVPN", "AllowLocal", "AllowDNS", "AllowDHCP", "AllowWG", "AllowWGExe", "AllowVPNCore"})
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

QStringList onLines(const QString& wireguardExe) {
    QStringList lines{QStringLiteral("@echo off")};
    lines << deleteRuleLines();
    lines << addRule("AllowVPN", QStringLiteral("interface=any remoteip=10.0.0.0/8,172.16.0.0/12,192.168.0.0/16"))
          << addRule("AllowLocal", QStringLiteral("remoteip=localsubnet"))
          << addRule("AllowDNS", QStringLiteral("protocol=udp remoteport=53"))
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
