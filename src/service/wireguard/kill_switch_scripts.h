#pragma once
// The firewall scripts of the kill switch, one text per line. The elevated set-up echoes them into
// ks_on.cmd, ks_on_lan.cmd and ks_off.cmd, which the scheduled tasks and the direct route run.

#include <QString>
#include <QStringList>

namespace KillSwitchScripts {
/// Outbound blocked on every profile except the tunnel's needs (DNS, DHCP, WireGuard's port and wireguard.exe);
/// unsolicited inbound blocked. With `allowLocalNetwork` the local network stays reachable too: the private,
/// link-local and multicast ranges of IPv4 and IPv6 and the local subnet.
QStringList onLines(const QString& wireguardExe, bool allowLocalNetwork);
/// The ranges `allowLocalNetwork` opens, as netsh takes them.
QString localNetworkRanges();
/// The allow rules removed and outbound allowed again; inbound stays blocked.
QStringList offLines();
} // namespace KillSwitchScripts
