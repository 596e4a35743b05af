// A change of the excluded ranges while connected: they are part of the tunnel's configuration, so the tunnel is
// brought up again with the same server through the start's own path (a fast switch first).
#include "service/vpn_stage.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "core/log.h"

#include <exception>

QCoro::Task<QString> WindowsWireguardEngine::updateSplitTunnel() {
    QPointer<WindowsWireguardEngine> self(this);
    // Not a new intent: a connect, switch or stop asked for meanwhile is the user's newer wish and is not cut
    // short; a start under way reads the settings itself, and this then makes sure of the newest ones.
    const OperationQueue::Turn turn = co_await m_operations.waitTurn(m_operations.currentIntent());
    if (!self || turn.superseded())
        co_return QString();
    if (m_currentStage != VpnStage::Connected || !_isTunnelActive() || m_tunnelConfig.config.isEmpty())
        co_return QString();
    logEvent("WG", QStringLiteral("Split tunnelling changed: bringing the tunnel up again with it"));
    try {
        co_await _startTunnel(m_tunnelConfig);
    } catch (const std::exception& error) {
        const QString reason = QString::fromLocal8Bit(error.what());
        logEvent("WG", QStringLiteral("Split tunnelling change failed: ") + reason);
        if (self) {
            _reportStartFailure({StartFailureKind::TunnelNotStarted, reason});
            _updateStage(VpnStage::Denied);
        }
        co_return reason;
    }
    if (!self || _superseded() || m_currentStage == VpnStage::Connected)
        co_return QString();
    co_return m_currentStage == VpnStage::KillSwitchActive
        ? tr("the tunnel could not be brought up again; the kill switch blocks traffic")
        : tr("the tunnel could not be brought up again");
}
