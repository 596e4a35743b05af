#pragma once
// The tunnel's stage, exactly the stages the engines publish. Code compares the enum; the short lower-case text
// (stageText) is what log lines carry and what a reader of stored or sent stages gets back through stageFromText.

#include <QLatin1StringView>
#include <QObject>
#include <QStringView>

#include <algorithm>
#include <initializer_list>

namespace VpnStages {
Q_NAMESPACE

enum class VpnStage {
    Disconnected,
    Prepare,
    Connecting,
    Authenticating,
    Connected,
    Denied,
    KillSwitchActive,
};
Q_ENUM_NS(VpnStage)
} // namespace VpnStages

using VpnStage = VpnStages::VpnStage;

/// "disconnected", "prepare", "connecting", "authenticating", "connected", "denied", "kill_switch_active".
QLatin1StringView stageText(VpnStage stage);
/// The stage a text names, in any letter case. Any other text is logged and read as Disconnected: nothing is
/// claimed to run that was not recognised.
VpnStage stageFromText(QStringView text);
/// Whether `stage` is one of `stages`.
constexpr bool stageIsAny(VpnStage stage, std::initializer_list<VpnStage> stages) {
    return std::find(stages.begin(), stages.end(), stage) != stages.end();
}
