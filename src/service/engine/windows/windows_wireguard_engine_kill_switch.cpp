// The user's kill switch setting as an engine operation: when the block changes and what the stage becomes.
// How the block is applied, and what is remembered of it, is WindowsKillSwitch's.
#include "service/vpn_stage.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "core/log.h"

QCoro::Task<KillSwitchOutcome> WindowsWireguardEngine::updateKillSwitch(bool on) {
    QPointer<WindowsWireguardEngine> self(this);
    m_killSwitchEnabled = on;
    // Not a new intent: a start under way goes on and applies the wish itself; this then makes sure of it.
    const OperationQueue::Turn turn = co_await m_operations.waitTurn(m_operations.currentIntent());
    if (!self)
        co_return KillSwitchOutcome{false, !on};
    if (co_await _applyKillSwitchWish())
        co_return KillSwitchOutcome{};
    if (!self)
        co_return KillSwitchOutcome{false, !on};
    // The armed flag changes only with a block that was applied: it is what is in force, and the wish follows it.
    m_killSwitchEnabled = m_killSwitch.isArmed();
    co_return KillSwitchOutcome{false, m_killSwitchEnabled};
}

QCoro::Task<bool> WindowsWireguardEngine::_applyKillSwitchWish() {
    QPointer<WindowsWireguardEngine> self(this);
    if (m_killSwitchEnabled) {
        if (m_currentStage != VpnStage::Connected && !_isTunnelActive()) {
            logEvent("WG", QStringLiteral("Kill switch pref ON (arms on next connect)"));
            co_return true;
        }
        const bool armed = co_await m_killSwitch.arm();
        if (!self || !armed)
            co_return false;
        m_killSwitch.setBlocking(false);
        logEvent("WG", QStringLiteral("Kill switch armed while connected"));
        co_return true;
    }
    const bool disarmed = co_await m_killSwitch.disarm();
    if (!self || !disarmed)
        co_return false;
    m_killSwitch.setBlocking(false);
    if (m_currentStage == VpnStage::KillSwitchActive)
        _updateStage(VpnStage::Disconnected);
    logEvent("WG", QStringLiteral("Kill switch turned OFF — internet restored"));
    co_return true;
}

QCoro::Task<bool> WindowsWireguardEngine::isKillSwitchBlocking() {
    if (m_killSwitch.blockingRecorded())
        co_return true;
    co_return m_killSwitch.isArmed() && !_isTunnelActive();
}
