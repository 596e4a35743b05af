/*
 * Maps stages to their lower-case text and back. Reading text tries each stage in enum order and
 * falls back to Disconnected with a log line.
 */
#include "service/vpn_stage.h"

#include "core/log.h"

QLatin1StringView stageText(VpnStage stage) {
    switch (stage) {
    case VpnStage::Disconnected:
        // Disconnected, and any value outside the enum, reach the return after the switch.
        break;
    case VpnStage::Prepare:
        return QLatin1StringView("prepare");
    case VpnStage::Connecting:
        return QLatin1StringView("connecting");
    case VpnStage::Authenticating:
        return QLatin1StringView("authenticating");
    case VpnStage::Connected:
        return QLatin1StringView("connected");
    case VpnStage::Denied:
        return QLatin1StringView("denied");
    case VpnStage::KillSwitchActive:
        return QLatin1StringView("kill_switch_active");
    }
    return QLatin1StringView("disconnected");
}

VpnStage stageFromText(QStringView text) {
    for (const VpnStage stage :
         {VpnStage::Disconnected, VpnStage::Prepare, VpnStage::Connecting, VpnStage::Authenticating,
          VpnStage::Connected, VpnStage::Denied, VpnStage::KillSwitchActive}) {
        // The comparison ignores letter case, so "Connected" and "CONNECTED" both read as
        // Connected.
        if (text.compare(stageText(stage), Qt::CaseInsensitive) == 0)
            return stage;
    }
    logEvent("VPN", QStringLiteral("Unknown stage \"%1\", read as disconnected").arg(text));
    return VpnStage::Disconnected;
}
