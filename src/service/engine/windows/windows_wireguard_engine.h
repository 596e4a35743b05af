#pragma once
// The Windows tunnel engine: brings the "KorvaneVPN" WireGuard tunnel service up and down, publishes its stage,
// and tells the kill switch (WindowsKillSwitch), the monitor (WindowsTunnelMonitor) and the watchdog
// (WindowsTunnelWatchdog) when to act. One instance serves the whole process (see instance()); all
// operations run on the UI thread and never throw: failures end in a stage and a "[WG]" log line.
// Operations run one at a time through an OperationQueue and the newest intent wins: a stop or a start asked for
// while a start runs ends that start at its next step, and a kill switch change made meanwhile is what the tunnel
// gets (the start reads the wish when it applies it, and the change itself runs after the start).
// It reaches the machine only through EngineSeams: Windows tools are run as argument lists, PowerShell scripts
// and one elevated command script, so the whole engine runs against a simulated Windows host in tests.

#include "model/vpn_config.h"
#include "model/vpn_status.h"
#include "platform/process_runner.h"
#include "service/engine/engine_seams.h"
#include "service/engine/windows/windows_kill_switch.h"
#include "service/engine/windows/windows_tools.h"
#include "service/engine/windows/windows_tunnel_monitor.h"
#include "service/engine/windows/windows_tunnel_watchdog.h"
#include "service/engine/vpn_engine.h"
#include "service/operation_queue.h"
#include "service/wireguard/windows_paths.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class WindowsWireguardEngine : public VpnEngine {
    Q_OBJECT
public:
    explicit WindowsWireguardEngine(EngineSeams seams, QObject* parent = nullptr);
    ~WindowsWireguardEngine() override;

    /// The user's kill switch setting: arms at once while a tunnel is up, otherwise at the next connect. Runs after
    /// an operation under way, which already follows the new wish.
    QCoro::Task<KillSwitchOutcome> updateKillSwitch(bool on) override;
    QCoro::Task<bool> isKillSwitchBlocking() override;
    /// The excluded ranges live in the tunnel's AllowedIPs: a tunnel that is up gets the current server's
    /// configuration again through a fast switch, after an operation under way. Nothing without a tunnel.
    QCoro::Task<QString> updateSplitTunnel() override;

private:
    // Start ladder, switch and stop.
    QCoro::Task<> _startTunnel(VpnConfig config) override;
    /// Takes over or clears what is there; true when a fast switch already finished the start.
    QCoro::Task<bool> _reuseOrClear(VpnConfig config);
    QCoro::Task<bool> _bringTunnelUp(QString text);
    /// The configuration with the user's excluded address ranges taken out of the tunnel, when split tunnelling is on.
    QString _withExcludedRanges(const QString& text) const;
    QCoro::Task<> _runConnectedSequence() override;
    bool _holdAfterFailedStart() override;
    QCoro::Task<> _stopTunnel(bool keepKillSwitch) override;
    QCoro::Task<bool> _switchTunnel(QString text);
    QCoro::Task<bool> _canUserControlService();
    QCoro::Task<bool> _connectViaService(QString text);
    QCoro::Task<bool> _connectViaServicePipe(QString text);
    QCoro::Task<bool> _connectElevated(QString text);
    QCoro::Task<bool> _waitForTunnel(int limitMs);
    bool _isTunnelActive() const { return m_monitor.tunnelPresent(); }
    QCoro::Task<> _disconnectTunnelOnly();
    QCoro::Task<> _disconnectViaService();
    bool _writeTunnelConfig(const QString& text);
    QString _writeError(const QString& path) const;
    /// Brings the kill switch in line with the user's wish outside a start.
    QCoro::Task<bool> _applyKillSwitchWish();
    /// The monitor saw the tunnel go while connected.
    void _onTunnelDropped();
    /// The stop after a dropped tunnel, run in turn like any operation.
    QCoro::Task<> _stopAfterDrop();

    // WireGuard itself.
    QString _wgDir() { return m_locator.wgDir(); }
    QString _wireguardExe() { return m_locator.wireguardExe(); }
    bool _isWireGuardInstalled() { return m_locator.isInstalled(); }
    QCoro::Task<bool> _ensureWireGuard();
    QCoro::Task<bool> _installerIsTrusted(QString file);

    EngineSeams m_seams;
    WindowsPaths m_paths;
    WireGuardLocator m_locator;
    WindowsTools m_tools;
    WindowsKillSwitch m_killSwitch;
    WindowsTunnelMonitor m_monitor;
    WindowsTunnelWatchdog m_watchdog;
    /// The configuration of the newest start, which a change of the exclusions brings up again.
    VpnConfig m_tunnelConfig;
};
