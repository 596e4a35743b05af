#pragma once
// The Windows tunnel engine: brings the "KorvaneVPN" WireGuard tunnel service up and down, publishes its stage,
// and keeps the kill switch and monitors in line. One instance serves the whole process (see instance()); all
// operations run on the UI thread and never throw: failures end in a stage and a "[WG]" log line.
// It reaches the machine only through EngineSeams: Windows tools are run as argument lists, PowerShell scripts
// and one elevated command script, so the whole engine runs against a simulated Windows host in tests.

#include "model/vpn_config.h"
#include "model/vpn_status.h"
#include "platform/process_runner.h"
#include "service/wireguard/windows_paths.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class Environment;
class FileSystem;
class NetworkInterfaces;
class PreferenceStore;

/// Everything outside the process that the engine touches.
struct EngineSeams {
    Clock& clock;
    ProcessRunner& runner;
    FileSystem& files;
    Environment& environment;
    NetworkInterfaces& interfaces;
    PreferenceStore& preferences;
};

/// One listener's view of the stage stream: every stage published after it was made, delivered later on the
/// same thread, never from inside the publish.
class StageSubscription : public QObject {
    Q_OBJECT
signals:
    void stage(const QString& stage);
};

/// One listener's view of the status stream (a status each second while connected), delivered queued.
class StatusSubscription : public QObject {
    Q_OBJECT
signals:
    void status(const VpnStatus& status);
};

class WindowsWireguardEngine : public QObject {
    Q_OBJECT
public:
    explicit WindowsWireguardEngine(EngineSeams seams, QObject* parent = nullptr);
    ~WindowsWireguardEngine() override;

    /// The process-wide engine. install() replaces it (start-up does this once; tests install fresh ones).
    static WindowsWireguardEngine& instance();
    static bool hasInstance();
    static void install(std::unique_ptr<WindowsWireguardEngine> engine);

    /// Single-entry: a call while a start is running returns at once. The outcome is the stage.
    QCoro::Task<> startVpn(VpnConfig config, bool killSwitch);
    QCoro::Task<> stopVpn(bool keepKillSwitch = false);
    std::unique_ptr<StageSubscription> vpnStageSnapshot();
    std::unique_ptr<StatusSubscription> vpnStatusSnapshot();
    QString stage() const { return _currentStage; }
    bool isConnected() const;
    bool isVpnConnected() const { return isConnected(); }
    QCoro::Task<> enableKillSwitch();
    QCoro::Task<> disableKillSwitch();
    /// The user's kill switch setting: arms at once while a tunnel is up, otherwise at the next connect.
    QCoro::Task<> updateKillSwitch(bool on);
    QCoro::Task<bool> isKillSwitchBlocking();

    bool isBusy() const { return _busy; }

signals:
    /// Internal broadcast; listeners use vpnStageSnapshot(), which delivers queued.
    void stagePublished(const QString& stage);
    /// Published each second while connected; listeners use vpnStatusSnapshot().
    void statusPublished(const VpnStatus& status);

private:
    friend class EngineTestAccess; // tests publish stages without a machine behind them

    void _updateStage(const QString& stage);

    // Start ladder, switch and stop.
    QCoro::Task<> _startTunnel(VpnConfig config, bool killSwitch);
    /// Takes over or clears what is there; true when a fast switch already finished the start.
    QCoro::Task<bool> _reuseOrClear(VpnConfig config, bool killSwitch);
    QCoro::Task<bool> _bringTunnelUp(QString text);
    QCoro::Task<> _runConnectedSequence(bool killSwitch);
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
    QCoro::Task<> _applyKillSwitchAfterConnect(bool killSwitch);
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
    void _onStatusTick();
    void _onTrafficTick();

    EngineSeams m_seams;
    WindowsPaths m_paths;
    WireGuardLocator m_locator;

    QString _currentStage;
    bool _busy = false;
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
