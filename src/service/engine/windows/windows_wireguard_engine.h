#pragma once
// The Windows tunnel engine: brings the "KorvaneVPN" WireGuard tunnel service up and down, publishes its stage,
// and keeps the kill switch and monitors in line. One instance serves the whole process (see instance()); all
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
#include "service/engine/vpn_engine.h"
#include "service/operation_queue.h"
#include "service/wireguard/windows_paths.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class ClockTimer;

class WindowsWireguardEngine : public VpnEngine {
    Q_OBJECT
public:
    explicit WindowsWireguardEngine(EngineSeams seams, QObject* parent = nullptr);
    ~WindowsWireguardEngine() override;

    /// The outcome is the stage. A call with the configuration of the start already under way changes nothing and
    /// returns at once; any other supersedes a running start or switch.
    QCoro::Task<> startVpn(VpnConfig config, bool killSwitch) override;
    /// Supersedes a running start or switch; the tunnel ends down.
    QCoro::Task<> stopVpn(bool keepKillSwitch = false) override;
    QCoro::Task<> enableKillSwitch();
    QCoro::Task<> disableKillSwitch();
    /// The user's kill switch setting: arms at once while a tunnel is up, otherwise at the next connect. Runs after
    /// an operation under way, which already follows the new wish.
    QCoro::Task<> updateKillSwitch(bool on) override;
    QCoro::Task<bool> isKillSwitchBlocking() override;

    /// A start or switch is running or waiting for its turn.
    bool isBusy() const override { return _busy; }

private:
    // Start ladder, switch and stop.
    QCoro::Task<> _startTunnel(VpnConfig config);
    /// Takes over or clears what is there; true when a fast switch already finished the start.
    QCoro::Task<bool> _reuseOrClear(VpnConfig config);
    QCoro::Task<bool> _bringTunnelUp(QString text);
    QCoro::Task<> _runConnectedSequence();
    /// The stop itself, for operations that already hold their turn; the kill switch wish is left as it is.
    QCoro::Task<> _stopTunnel(bool keepKillSwitch);
    /// A newer start or stop was asked for: the running operation ends at this step.
    bool _superseded() const { return m_operations.runningSuperseded(); }
    QCoro::Task<bool> _switchTunnel(QString text);
    QCoro::Task<bool> _canUserControlService();
    QCoro::Task<bool> _connectViaService(QString text);
    QCoro::Task<bool> _connectViaServicePipe(QString text);
    QCoro::Task<bool> _connectElevated(QString text);
    QCoro::Task<bool> _waitForTunnel(int limitMs);
    bool _isTunnelActive();
    QCoro::Task<> _disconnectTunnelOnly();
    QCoro::Task<> _disconnectViaService();
    bool _writeTunnelConfig(const QString& text);
    QString _writeError(const QString& path) const;

    // WireGuard, processes and the privileged service.
    QString _wgDir() { return m_locator.wgDir(); }
    QString _wireguardExe() { return m_locator.wireguardExe(); }
    bool _isWireGuardInstalled() { return m_locator.isInstalled(); }
    QCoro::Task<bool> _ensureWireGuard();
    QCoro::Task<bool> _installerIsTrusted(QString file);
    QCoro::Task<ProcessResult> _runSilent(QString program, QStringList arguments,
                                          std::chrono::milliseconds limit = std::chrono::seconds(30));
    QCoro::Task<ProcessResult> _runPsSilent(QString script, std::chrono::milliseconds limit);
    /// Why the program could not be started at all; nothing when it ran (or ran past its limit).
    static std::optional<QString> _runError(const ProcessResult& result);
    /// The service's one-line answer, or nothing when there was none usable.
    QCoro::Task<std::optional<QString>> _sendServiceCommand(QString command);

    // Kill switch and watchdog.
    QCoro::Task<bool> _applyKillSwitch(bool on);
    QCoro::Task<bool> _ksTasksExist();
    QCoro::Task<bool> _runKsTask(QString name);
    QCoro::Task<> _applyKillSwitchAfterConnect();
    QCoro::Task<> _applyKillSwitchWish();
    void _setArmed(bool value);
    void _setBlocking(bool value);
    bool _isArmedFlag() const;
    void _startWatchdog();
    void _killWatchdog();

    // Monitors.
    void _setupConnectionMonitor();
    void _cancelConnectionMonitor();
    void _startStatusTimer();
    void _stopStatusTimer();
    void _startTrafficMonitor();
    void _stopTrafficMonitor();
    void _onConnectionMonitorTick();
    /// The stop after a dropped tunnel, run in turn like any operation.
    QCoro::Task<> _stopAfterDrop();
    void _onStatusTick();
    void _onTrafficTick();

    EngineSeams m_seams;
    WindowsPaths m_paths;
    WireGuardLocator m_locator;

    OperationQueue m_operations;
    bool _busy = false;
    quint64 m_startIntent = 0; // the newest start's intent and configuration, for a repeated call
    QString m_startConfig;
    bool _killSwitchEnabled = false;
    bool _blocking = false;
    std::optional<QDateTime> _connectedAt;
    QString _bytesIn = QStringLiteral("0");
    QString _bytesOut = QStringLiteral("0");
    QPointer<ClockTimer> _statusTimer;
    QPointer<ClockTimer> _trafficTimer;
    QPointer<ClockTimer> _monitorTimer;
    std::optional<qint64> _watchdog;
};
