// What runs while connected: the connection monitor (notices a tunnel gone), the status and traffic timers, and
// the watchdog process that stops the tunnel service when the client ends.
#include "platform/environment.h"
#include "platform/network_interfaces.h"
#include "service/vpn_stage.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "service/wireguard/powershell_scripts.h"
#include "service/wireguard/traffic_format.h"
#include "service/wireguard/tunnel_names.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <exception>

using namespace std::chrono_literals;

namespace {
void cancel(QPointer<ClockTimer>& timer) {
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    timer.clear();
}

} // namespace

void WindowsWireguardEngine::_setupConnectionMonitor() {
    cancel(_monitorTimer);
    _monitorTimer = m_seams.clock.startPeriodic(5s, this, [this] { _onConnectionMonitorTick(); });
}

void WindowsWireguardEngine::_cancelConnectionMonitor() {
    cancel(_monitorTimer);
}

void WindowsWireguardEngine::_startStatusTimer() {
    cancel(_statusTimer);
    _statusTimer = m_seams.clock.startPeriodic(1s, this, [this] { _onStatusTick(); });
}

void WindowsWireguardEngine::_stopStatusTimer() {
    cancel(_statusTimer);
    _connectedAt.reset();
}

void WindowsWireguardEngine::_startTrafficMonitor() {
    cancel(_trafficTimer);
    _trafficTimer = m_seams.clock.startPeriodic(1s, this, [this] { _onTrafficTick(); });
}

void WindowsWireguardEngine::_stopTrafficMonitor() {
    cancel(_trafficTimer);
}

void WindowsWireguardEngine::_onConnectionMonitorTick() {
    if (_currentStage != VpnStage::connected) {
        cancel(_monitorTimer);
        return;
    }
    if (_isTunnelActive())
        return;
    logEvent("WG", QStringLiteral("Connection dropped (killSwitch=%1)")
                       .arg(_killSwitchEnabled ? QStringLiteral("true") : QStringLiteral("false")));
    // Cancelled first, so no later tick starts the same stop again.
    cancel(_monitorTimer);
    _stopAfterDrop();
}

QCoro::Task<> WindowsWireguardEngine::_stopAfterDrop() {
    QPointer<WindowsWireguardEngine> self(this);
    // Not a new intent: a start asked for meanwhile wins, and one that ran first has dealt with the drop.
    try {
        const OperationQueue::Turn turn = co_await m_operations.waitTurn(m_operations.currentIntent());
        if (!self || turn.superseded() || _currentStage != VpnStage::connected || _isTunnelActive())
            co_return;
        co_await _stopTunnel(_killSwitchEnabled);
    } catch (const std::exception& error) {
        // Nobody awaits this stop, so its failure is reported here.
        logEvent("WG", QStringLiteral("Monitor error: ") + QString::fromLocal8Bit(error.what()));
    }
}

void WindowsWireguardEngine::_onStatusTick() {
    if (!_connectedAt)
        return;
    VpnStatus status;
    status.duration = TrafficFormat::duration(_connectedAt->msecsTo(m_seams.clock.now()));
    status.byteIn = TrafficFormat::fmtBytes(_bytesIn);
    status.byteOut = TrafficFormat::fmtBytes(_bytesOut);
    emit statusPublished(status);
}

void WindowsWireguardEngine::_onTrafficTick() {
    if (_currentStage != VpnStage::connected) {
        cancel(_trafficTimer);
        return;
    }
    if (!_connectedAt)
        return;
    // The adapter exists only while the tunnel runs, so its counters are this tunnel's traffic.
    if (const auto counters = m_seams.interfaces.counters(TunnelNames::tunnel)) {
        _bytesIn = QString::number(counters->receivedBytes);
        _bytesOut = QString::number(counters->sentBytes);
    }
}

void WindowsWireguardEngine::_startWatchdog() {
    _killWatchdog();
    const qint64 pid = m_seams.environment.processId();
    const std::optional<qint64> watchdog = m_seams.runner.startDetached(
        QStringLiteral("powershell"),
        PowerShellScripts::arguments(PowerShellScripts::watchdog(pid, TunnelNames::service)));
    if (!watchdog)
        return;
    _watchdog = watchdog;
    logEvent("WG", QStringLiteral("Watchdog started (watching PID %1)").arg(pid));
}

void WindowsWireguardEngine::_killWatchdog() {
    if (!_watchdog)
        return;
    m_seams.runner.kill(*_watchdog);
    _watchdog.reset();
}
