// Taking the tunnel down: the monitor and the watchdog first, then the service, and the kill switch held or
// lifted as the caller asks; also after the monitor saw the tunnel go.
#include "service/vpn_stage.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "service/wireguard/tunnel_names.h"
#include "core/clock.h"
#include "core/log.h"

#include <exception>

using namespace std::chrono_literals;

QCoro::Task<> WindowsWireguardEngine::_stopTunnel(bool keepKillSwitch) {
    QPointer<WindowsWireguardEngine> self(this);
    co_await _disconnectTunnelOnly();
    if (!self)
        co_return;
    if (_isTunnelActive()) {
        // The service did not stop: "disconnected" would be false, and the running tunnel keeps its watchdog.
        logEvent("WG", QStringLiteral("VPN stop failed: the tunnel service is still running"));
        if (m_currentStage == VpnStage::Connected)
            m_monitor.start();
        if (!m_watchdog.isRunning())
            m_watchdog.start();
        co_return;
    }
    const QStringList flush{QStringLiteral("/flushdns")};
    co_await m_tools.run(QStringLiteral("ipconfig"), flush);
    if (!self)
        co_return;
    if (keepKillSwitch) {
        if (!m_killSwitch.isArmed())
            co_await m_killSwitch.arm();
        if (!self)
            co_return;
        m_killSwitch.setBlocking(true);
        _updateStage(VpnStage::KillSwitchActive);
        logEvent("WG", QStringLiteral("VPN stopped — kill switch holding (internet blocked)"));
    } else {
        if (m_killSwitch.isArmed())
            co_await m_killSwitch.disarm();
        if (!self)
            co_return;
        m_killSwitch.setBlocking(false);
        _updateStage(VpnStage::Disconnected);
        logEvent("WG", QStringLiteral("VPN stopped"));
    }
}

QCoro::Task<> WindowsWireguardEngine::_disconnectTunnelOnly() {
    QPointer<WindowsWireguardEngine> self(this);
    m_watchdog.stop();
    m_monitor.stop();
    try {
        if (_isTunnelActive())
            co_await _disconnectViaService();
        if (self && _isTunnelActive()) {
            const QString uninstall =
                QStringLiteral("WG_UNINSTALL_TUNNEL|%1|%2").arg(_wireguardExe(), TunnelNames::tunnel);
            const std::optional<QString> reply = co_await m_tools.sendServiceCommand(uninstall);
            if (self && reply && reply->trimmed() == QLatin1String("OK")) {
                logEvent("WG", QStringLiteral("Tunnel stopped via service pipe"));
                co_await m_seams.clock.sleep(1s);
            }
        }
    } catch (const std::exception& error) {
        logEvent("WG", QStringLiteral("Tunnel-only disconnect error: ") + QString::fromLocal8Bit(error.what()));
    }
}

QCoro::Task<> WindowsWireguardEngine::_disconnectViaService() {
    QPointer<WindowsWireguardEngine> self(this);
    const QStringList stop{QStringLiteral("stop"), TunnelNames::service};
    const ProcessResult stopped = co_await m_tools.run(QStringLiteral("net"), stop, 10s);
    if (!self)
        co_return;
    if (const auto error = WindowsTools::runError(stopped))
        logEvent("WG", QStringLiteral("net stop error: ") + *error);
    else
        logEvent("WG", QStringLiteral("net stop exit=%1").arg(stopped.exitCode));
    for (int attempt = 0; attempt < 20; ++attempt) {
        co_await m_seams.clock.sleep(300ms);
        if (!self || !_isTunnelActive())
            co_return;
    }
}

void WindowsWireguardEngine::_onTunnelDropped() {
    logEvent("WG", QStringLiteral("Connection dropped (killSwitch=%1)")
                       .arg(m_killSwitchEnabled ? QStringLiteral("true") : QStringLiteral("false")));
    _stopAfterDrop();
}

QCoro::Task<> WindowsWireguardEngine::_stopAfterDrop() {
    QPointer<WindowsWireguardEngine> self(this);
    // Not a new intent: a start asked for meanwhile wins, and one that ran first has dealt with the drop.
    try {
        const OperationQueue::Turn turn = co_await m_operations.waitTurn(m_operations.currentIntent());
        if (!self || turn.superseded() || m_currentStage != VpnStage::Connected || _isTunnelActive())
            co_return;
        co_await _stopTunnel(m_killSwitchEnabled);
    } catch (const std::exception& error) {
        // Nobody awaits this stop, so its failure is reported here.
        logEvent("WG", QStringLiteral("Monitor error: ") + QString::fromLocal8Bit(error.what()));
    }
}
