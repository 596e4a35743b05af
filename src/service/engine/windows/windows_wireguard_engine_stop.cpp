// Taking the tunnel down: the monitors and the watchdog first, then the service, and the kill switch held or
// lifted as the caller asks.
#include "service/vpn_stage.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "service/wireguard/tunnel_names.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <exception>

using namespace std::chrono_literals;

QCoro::Task<> WindowsWireguardEngine::_stopTunnel(bool keepKillSwitch) {
    QPointer<WindowsWireguardEngine> self(this);
    co_await _disconnectTunnelOnly();
    if (!self)
        co_return;
    const QStringList flush{QStringLiteral("/flushdns")};
    co_await _runSilent(QStringLiteral("ipconfig"), flush);
    if (!self)
        co_return;
    if (keepKillSwitch) {
        if (!_isArmedFlag())
            co_await enableKillSwitch();
        if (!self)
            co_return;
        _setBlocking(true);
        _updateStage(VpnStage::killSwitchActive);
        logEvent("WG", QStringLiteral("VPN stopped — kill switch holding (internet blocked)"));
    } else {
        if (_isArmedFlag())
            co_await disableKillSwitch();
        if (!self)
            co_return;
        _setBlocking(false);
        _updateStage(VpnStage::disconnected);
        logEvent("WG", QStringLiteral("VPN stopped"));
    }
}

QCoro::Task<> WindowsWireguardEngine::_disconnectTunnelOnly() {
    QPointer<WindowsWireguardEngine> self(this);
    _killWatchdog();
    _stopStatusTimer();
    _stopTrafficMonitor();
    _cancelConnectionMonitor();
    try {
        if (_isTunnelActive())
            co_await _disconnectViaService();
        if (self && _isTunnelActive()) {
            const QString uninstall =
                QStringLiteral("WG_UNINSTALL_TUNNEL|%1|%2").arg(_wireguardExe(), TunnelNames::tunnel);
            const std::optional<QString> reply = co_await _sendServiceCommand(uninstall);
            if (self && reply && reply->trimmed() == QLatin1String("OK")) {
                logEvent("WG", QStringLiteral("Tunnel stopped via service pipe"));
                co_await m_seams.clock.sleep(1s);
            }
        }
    } catch (const std::exception& error) {
        logEvent("WG", QStringLiteral("Tunnel-only disconnect error: ") + QString::fromLocal8Bit(error.what()));
    }
    if (!self)
        co_return;
    _connectedAt.reset();
    _bytesIn = QStringLiteral("0");
    _bytesOut = QStringLiteral("0");
}

QCoro::Task<> WindowsWireguardEngine::_disconnectViaService() {
    QPointer<WindowsWireguardEngine> self(this);
    const QStringList stop{QStringLiteral("stop"), TunnelNames::service};
    const ProcessResult stopped = co_await _runSilent(QStringLiteral("net"), stop, 10s);
    if (!self)
        co_return;
    if (const auto error = _runError(stopped))
        logEvent("WG", QStringLiteral("net stop error: ") + *error);
    else
        logEvent("WG", QStringLiteral("net stop exit=%1").arg(stopped.exitCode));
    for (int attempt = 0; attempt < 20; ++attempt) {
        co_await m_seams.clock.sleep(300ms);
        if (!self || !_isTunnelActive())
            co_return;
    }
}
