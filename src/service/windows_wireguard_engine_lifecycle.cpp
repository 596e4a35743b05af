// Start and stop of the tunnel. The start ladder and the kill switch build on these entry points.
#include "service/vpn_stage.h"
#include "service/windows_wireguard_engine.h"

QCoro::Task<> WindowsWireguardEngine::_startTunnel(VpnConfig config, bool killSwitch) {
    // The call's kill switch wish replaces the stored one.
    _killSwitchEnabled = killSwitch;
    _updateStage(VpnStage::prepare);
    // A config that is empty or only blanks publishes denied and ends.
    if (config.config.trimmed().isEmpty()) {
        _updateStage(VpnStage::denied);
        co_return;
    }
    _updateStage(VpnStage::denied);
}

QCoro::Task<> WindowsWireguardEngine::stopVpn(bool keepKillSwitch) {
    // Keeping the kill switch publishes kill_switch_active instead of disconnected.
    _updateStage(keepKillSwitch ? VpnStage::killSwitchActive : VpnStage::disconnected);
    co_return;
}

QCoro::Task<> WindowsWireguardEngine::enableKillSwitch() {
    _killSwitchEnabled = true;
    co_return;
}

QCoro::Task<> WindowsWireguardEngine::disableKillSwitch() {
    _killSwitchEnabled = false;
    co_return;
}

// Only the stored wish changes here.
QCoro::Task<> WindowsWireguardEngine::updateKillSwitch(bool on) {
    if (on)
        co_await enableKillSwitch();
    else
        co_await disableKillSwitch();
}

// Reports the stored flag; nothing on the machine is queried.
QCoro::Task<bool> WindowsWireguardEngine::isKillSwitchBlocking() {
    co_return _blocking;
}
