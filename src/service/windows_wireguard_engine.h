#pragma once
// The Windows tunnel engine: brings the "KorvaneVPN" WireGuard tunnel service up and down, publishes its stage,
// and keeps the kill switch and monitors in line. One instance serves the whole process (see instance()); all
// operations run on the UI thread and never throw: failures end in a stage and a "[WG]" log line.

#include "model/vpn_config.h"
#include "model/vpn_status.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class Environment;
class FileSystem;
class NetworkInterfaces;
class PreferenceStore;
class ProcessRunner;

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

class WindowsWireguardEngine : public QObject {
    Q_OBJECT
public:
    explicit WindowsWireguardEngine(EngineSeams seams, QObject* parent = nullptr);
    ~WindowsWireguardEngine() override;

    /// The process-wide engine. install() replaces it (start-up does this once; tests install fresh ones).
    static WindowsWireguardEngine& instance();
    static bool hasInstance();
    static void install(std::unique_ptr<WindowsWireguardEngine> engine);

    QCoro::Task<> startVpn(VpnConfig config, bool killSwitch);
    QCoro::Task<> stopVpn(bool keepKillSwitch = false);
    std::unique_ptr<StageSubscription> vpnStageSnapshot();
    QString stage() const { return _currentStage; }
    bool isConnected() const;
    bool isVpnConnected() const { return isConnected(); }
    QCoro::Task<> enableKillSwitch();
    QCoro::Task<> disableKillSwitch();
    QCoro::Task<> updateKillSwitch(bool on);
    QCoro::Task<bool> isKillSwitchBlocking();

    bool isBusy() const { return _busy; }

signals:
    /// Internal broadcast; listeners use vpnStageSnapshot(), which delivers queued.
    void stagePublished(const QString& stage);
    /// Published each second while connected.
    void statusPublished(const VpnStatus& status);

private:
    friend class EngineTestAccess; // tests publish stages without a machine behind them

    void _updateStage(const QString& stage);
    /// The start itself, entered only through startVpn's single-entry guard.
    QCoro::Task<> _startTunnel(VpnConfig config, bool killSwitch);

    EngineSeams m_seams;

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
    std::optional<QString> _wgDirCache;
};
