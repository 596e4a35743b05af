#pragma once
// The stage vocabulary: the tunnel's state as a short lower-case text, exactly the stages the engines publish.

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
} // namespace VpnStage
