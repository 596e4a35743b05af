#pragma once
// Fixed names the tunnel engine shares with WireGuard for Windows, the privileged service and the scripts.

#include <QLatin1StringView>
#include <QStringList>

namespace TunnelNames {
/// WireGuard names the tunnel's adapter after the tunnel.
inline constexpr QLatin1StringView tunnel{"KorvaneVPN"};
inline constexpr QLatin1StringView service{"WireGuardTunnel$KorvaneVPN"};
inline constexpr QLatin1StringView privilegedService{"KorvaneVPNService"};
inline constexpr QLatin1StringView privilegedServiceProgram{"korvanevpn_service.exe"};
/// Interactive users and the system may query, start, stop and control the tunnel service; administrators keep
/// full control.
inline constexpr QLatin1StringView serviceSddl{
    "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWRPWPDTLOCRRC;;;IU)"};
inline constexpr QLatin1StringView killSwitchOnTask{"KorvaneVPN_KillSwitchOn"};
/// The block with the local network left reachable ("Allow local network").
inline constexpr QLatin1StringView killSwitchOnLanTask{"KorvaneVPN_KillSwitchOnLan"};
inline constexpr QLatin1StringView killSwitchOffTask{"KorvaneVPN_KillSwitchOff"};
} // namespace TunnelNames
