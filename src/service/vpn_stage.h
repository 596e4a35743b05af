#pragma once
// The stage vocabulary: the tunnel's state as a short lower-case text.

#include <QLatin1StringView>
#include <QString>

namespace VpnStage {
inline constexpr QLatin1StringView disconnected{"disconnected"};
inline constexpr QLatin1StringView prepare{"prepare"};
inline constexpr QLatin1StringView connecting{"connecting"};
inline constexpr QLatin1StringView authenticating{"authenticating"};
inline constexpr QLatin1StringView connected{"connected"};
inline constexpr QLatin1StringView denied{"denied"};
inline constexpr QLatin1StringView killSwitchActive{"kill_switch_active"};
// Accepted from other engines; never produced by the Windows engine.
inline constexpr QLatin1StringView waitConnection{"wait_connection"};
inline constexpr QLatin1StringView reconnect{"reconnect"};
inline constexpr QLatin1StringView reasserting{"reasserting"};
inline constexpr QLatin1StringView disconnecting{"disconnecting"};
inline constexpr QLatin1StringView invalid{"invalid"};
inline constexpr QLatin1StringView null{"null"};
} // namespace VpnStage
