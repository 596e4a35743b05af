#pragma once
// The platform-neutral facade the rest of the client uses; each operation forwards to the engine start-up installed
// (see service/engine/engine_factory.h), whose contract is in service/engine/vpn_engine.h.

#include "model/vpn_config.h"
#include "service/engine/vpn_engine.h"

#include <QCoroTask>

#include <memory>

class UnifiedVpnEngine {
public:
    static QCoro::Task<> startVpn(VpnConfig config, bool killSwitch) {
        return engine().startVpn(std::move(config), killSwitch);
    }
    static QCoro::Task<> switchServer(VpnConfig config, bool killSwitch) {
        return startVpn(std::move(config), killSwitch);
    }
    static QCoro::Task<> stopVpn(bool keepKillSwitch = false) { return engine().stopVpn(keepKillSwitch); }
    static std::unique_ptr<StageSubscription> vpnStageSnapshot() { return engine().vpnStageSnapshot(); }
    static QCoro::Task<QString> stage() { co_return engine().stage(); }
    /// The current stage, for code that cannot wait (the controller's resync after a hold).
    static QString currentStage() { return engine().stage(); }
    static bool hasEngine() { return VpnEngine::hasInstance(); }
    static QCoro::Task<> updateKillSwitch(bool on) { return engine().updateKillSwitch(on); }
    static QCoro::Task<bool> isKillSwitchBlocking() { return engine().isKillSwitchBlocking(); }
    static QCoro::Task<bool> isVpnConnected() { co_return engine().isConnected(); }

private:
    static VpnEngine& engine() { return VpnEngine::instance(); }
};
