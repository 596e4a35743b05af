#pragma once
// The firewall scripts of the kill switch, one text per line. The elevated set-up echoes them into
// ks_on.cmd and ks_off.cmd, which the scheduled tasks and the direct route run.

#include <QString>
#include <QStringList>

namespace KillSwitchScripts {
/// Outbound blocked on every profile except the tunnel's needs (private ranges, local subnet, DNS, DHCP,
/// WireGuard's port and wireguard.exe); unsolicited inbound blocked.
QStringList onLines(const QString& wireguardExe);
/// The allow rules removed and outbound allowed again; inbound stays blocked.
QStringList offLines();
} // namespace KillSwitchScripts
