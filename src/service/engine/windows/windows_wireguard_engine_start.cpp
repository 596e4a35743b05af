// The start ladder: take over or clear what is there, build the configuration, make sure WireGuard is present,
// then bring the tunnel up by the least intrusive way that works.
#include "service/vpn_stage.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "service/wireguard/config_builder.h"
#include "core/log.h"
#include "storage/split_tunnel_settings.h"

QCoro::Task<> WindowsWireguardEngine::_startTunnel(VpnConfig config) {
    QPointer<WindowsWireguardEngine> self(this);
    // After each wait: the engine may be gone, or a newer start or stop may have taken over.
    const auto ended = [&self, this] { return !self || _superseded(); };
    m_tunnelConfig = config;
    const bool switched = co_await _reuseOrClear(config);
    if (ended() || switched)
        co_return;

    std::optional<QString> text = _prepareStart(config);
    if (!text)
        co_return;
    text = _withExcludedRanges(*text);

    if (_isWireGuardInstalled()) {
        logEvent("WG", QStringLiteral("WireGuard found at ") + _wgDir());
    } else {
        logEvent("WG", QStringLiteral("WireGuard NOT installed, attempting install..."));
        const bool installed = co_await _ensureWireGuard();
        if (ended())
            co_return;
        if (!installed) {
            logEvent("WG", QStringLiteral("WireGuard install failed"));
            _reportStartFailure({StartFailureKind::WireGuardMissing, QStringLiteral("WireGuard install failed")});
            _updateStage(VpnStage::Denied);
            co_return;
        }
    }

    _updateStage(VpnStage::Authenticating);
    // Armed before any rung can bring the service up, so the tunnel never outlives the client.
    m_watchdog.start();
    const bool up = co_await _bringTunnelUp(*text);
    if (ended())
        co_return;
    // A tunnel that could not be stopped still runs: it keeps its watchdog.
    if (!up && !_isTunnelActive())
        m_watchdog.stop();
    const StartFailure failure{StartFailureKind::TunnelNotStarted, QStringLiteral("no way to start the tunnel worked")};
    co_await _finishStart(up, failure);
}

QString WindowsWireguardEngine::_withExcludedRanges(const QString& text) const {
    // Read at each start and switch, so the tunnel always carries the choice as it is stored now.
    const SplitTunnelSettings split = SplitTunnelSettings::read(m_seams.preferences);
    if (!split.enabled || split.ranges.isEmpty())
        return text;
    logEvent(
        "WG",
        QStringLiteral("Split tunnelling: %1 excluded range(s) leave outside the tunnel").arg(split.ranges.size()));
    return WgConfigBuilder::excludeRanges(text, split.ranges);
}

bool WindowsWireguardEngine::_holdAfterFailedStart() {
    // Holding when the wish is on and the firewall still blocks from before (a hold, or an earlier run).
    const bool holding = m_killSwitchEnabled && (m_killSwitch.isBlocking() || m_killSwitch.isArmed());
    if (holding)
        m_killSwitch.setBlocking(true);
    return holding;
}

QCoro::Task<bool> WindowsWireguardEngine::_reuseOrClear(VpnConfig config) {
    QPointer<WindowsWireguardEngine> self(this);
    if (m_currentStage == VpnStage::Connected || _isTunnelActive()) {
        _updateStage(VpnStage::Connecting);
        // A tunnel taken over from an earlier run has no watchdog yet.
        if (!m_watchdog.isRunning())
            m_watchdog.start();
        const WgConfig wg = WgConfigBuilder::parseConfig(config);
        if (!wg.text.isEmpty() && co_await _switchTunnel(_withExcludedRanges(wg.text))) {
            if (!self || _superseded())
                co_return true;
            co_await _runConnectedSequence();
            if (self && !_superseded())
                logEvent("WG", QStringLiteral("Fast server switch successful!"));
            co_return true;
        }
        if (self && !_superseded())
            co_await _stopTunnel(m_killSwitchEnabled);
    } else if (m_currentStage == VpnStage::KillSwitchActive) {
        // The firewall block stays in force until the new tunnel is up.
        co_await _disconnectTunnelOnly();
    } else if (m_currentStage != VpnStage::Disconnected) {
        co_await _stopTunnel(false);
    }
    co_return false;
}

QCoro::Task<bool> WindowsWireguardEngine::_bringTunnelUp(QString text) {
    QPointer<WindowsWireguardEngine> self(this);
    const auto ended = [&self, this] { return !self || _superseded(); };
    // A tunnel still running here was not started with this configuration (a stop failed): "already started" from
    // net would only be that old tunnel, so only the rungs that replace the service may bring this one up.
    const bool oldTunnelRunning = _isTunnelActive();
    if (oldTunnelRunning)
        logEvent("WG", QStringLiteral("The previous tunnel could not be stopped; replacing it"));
    if (!oldTunnelRunning && co_await _canUserControlService()) {
        if (ended())
            co_return false;
        logEvent("WG", QStringLiteral("Service exists, trying non-admin start..."));
        if (co_await _connectViaService(text))
            co_return true;
    }
    if (ended())
        co_return false;
    logEvent("WG", QStringLiteral("Trying KorvaneVPN service pipe (no UAC)..."));
    if (co_await _connectViaServicePipe(text))
        co_return true;
    // No elevation prompt for a start that was stopped or replaced meanwhile.
    if (ended())
        co_return false;
    logEvent("WG", QStringLiteral("Using elevated connect (UAC)..."));
    co_return co_await _connectElevated(text);
}

QCoro::Task<> WindowsWireguardEngine::_runConnectedSequence() {
    QPointer<WindowsWireguardEngine> self(this);
    // The wish as it is now: a change made while the start ran is what the new connection gets.
    const bool followed = co_await m_killSwitch.follow(m_killSwitchEnabled);
    if (!self || _superseded())
        co_return;
    if (!followed && m_killSwitchEnabled) {
        // The user wants nothing outside the tunnel, and without the block a drop would leak: no connection then.
        co_await _disconnectTunnelOnly();
        if (!self || _superseded())
            co_return;
        const StartFailure failure{StartFailureKind::FirewallFailed,
                                   QStringLiteral("the kill switch could not be armed")};
        co_await _finishStart(false, failure);
        co_return;
    }
    _updateStage(VpnStage::Connected);
    m_monitor.start();
    if (!m_watchdog.isRunning())
        m_watchdog.start();
}
