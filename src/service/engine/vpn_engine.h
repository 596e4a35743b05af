#pragma once
// What every tunnel engine promises the rest of the client (the connection controller drives the one installed).
//
// Stages: the engine reports what it does as a VpnStage (service/vpn_stage.h; written here by their texts):
// "prepare", "connecting", ("authenticating"), "connected", "denied", "kill_switch_active", "disconnected". A stage is
// published only when it changes, later on the same thread, never from inside the call that changed it. Order:
// operations run one at a time and the newest intent wins. A start, a switch or a stop is a new intent: it ends a start
// still running at that start's next step, and that start then publishes nothing more. A kill switch change is not an
// intent: it runs after the operation under way, which already follows the new wish. Failure: no operation throws in
// ordinary use; a failed start ends in "denied" (or "kill_switch_active" when the kill switch holds), with the reason
// in the log and, just before that stage, a StartFailure saying why.

#include "model/vpn_config.h"
#include "model/vpn_status.h"
#include "service/engine/engine_subscriptions.h"
#include "service/engine/kill_switch_outcome.h"
#include "service/operation_queue.h"
#include "service/vpn_stage.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class VpnEngine : public QObject {
    Q_OBJECT
public:
    explicit VpnEngine(QObject* parent = nullptr);
    ~VpnEngine() override;

    /// The process-wide engine. install() replaces it (start-up does this once; tests install fresh ones).
    static VpnEngine& instance();
    static bool hasInstance();
    static void install(std::unique_ptr<VpnEngine> engine);

    /// Brings a tunnel up with `config`; the outcome is the stage ("connected", "denied" or "kill_switch_active").
    /// When a tunnel is up, the new peer replaces the old one in place (a seamless switch: "connecting", then
    /// "connected"). A call with the configuration of the start already under way returns at once and changes
    /// nothing but the kill switch wish. Any other call supersedes a running start.
    QCoro::Task<> startVpn(VpnConfig config, bool killSwitch);
    /// Takes the tunnel down: "kill_switch_active" with the block held when `keepKillSwitch`, else "disconnected"
    /// with the block lifted. Supersedes a running start.
    QCoro::Task<> stopVpn(bool keepKillSwitch = false);
    /// The user's kill switch setting: arms at once while a tunnel is up, otherwise at the next connect; off also
    /// ends a hold ("kill_switch_active" becomes "disconnected"). When the block could not be changed (or its
    /// state not kept), the outcome says so and what is in force, and the engine's wish follows that.
    virtual QCoro::Task<KillSwitchOutcome> updateKillSwitch(bool on) = 0;
    /// Sends the user's split tunnelling settings to a running tunnel or a held block. Error text, or empty when
    /// they are in force. By default there is nothing to send: the next connect reads them.
    virtual QCoro::Task<QString> updateSplitTunnel() { co_return QString(); }
    /// Whether the client should show the kill switch as holding (also for a hold left by an earlier run).
    virtual QCoro::Task<bool> isKillSwitchBlocking() = 0;
    /// A start or switch is running or waiting for its turn.
    bool isBusy() const { return m_busy; }

    /// Every stage published from now on; not the current one.
    std::unique_ptr<StageSubscription> vpnStageSnapshot();
    /// A status at each poll while connected: duration and the tunnel's traffic.
    std::unique_ptr<StatusSubscription> vpnStatusSnapshot();
    VpnStage stage() const { return m_currentStage; }
    /// True exactly in "connected"; "kill_switch_active" is not connected.
    bool isConnected() const;
    bool isVpnConnected() const { return isConnected(); }
    /// False while connected and the server has not answered for longer than WireGuard's own limits (the tunnel
    /// stays up and so does the kill switch, so nothing leaves outside it); true otherwise.
    bool serverResponding() const { return m_serverResponding; }

signals:
    /// Internal broadcast; listeners use vpnStageSnapshot(), which delivers queued.
    void stagePublished(VpnStage stage);
    /// Published at each poll while connected; listeners use vpnStatusSnapshot().
    void statusPublished(const VpnStatus& status);
    void serverRespondingChanged(bool responding);
    /// Internal broadcast of a failed start; listeners use vpnStageSnapshot().
    void startFailurePublished(const StartFailure& failure);

protected:
    /// The start itself, run in its turn; it checks _superseded() after each wait and then ends without publishing.
    /// An error it throws ends the start in "denied".
    virtual QCoro::Task<> _startTunnel(VpnConfig config) = 0;
    /// The stop itself, for operations that already hold their turn; the kill switch wish is left as it is.
    virtual QCoro::Task<> _stopTunnel(bool keepKillSwitch) = 0;
    /// The first steps of a fresh start: "prepare", the configuration's WireGuard text, "connecting". Nothing, after
    /// "denied", when the configuration holds no tunnel.
    std::optional<QString> _prepareStart(const VpnConfig& config);
    /// The last steps of a start once the tunnel came up (`up`) or did not: the connected sequence, or the failure
    /// logged and published, then "kill_switch_active" when the kill switch holds, else "denied".
    QCoro::Task<> _finishStart(bool up, StartFailure failure = {});
    /// Logs and publishes why the start under way failed; the caller then publishes its stage.
    void _reportStartFailure(const StartFailure& failure);
    /// Kill switch, stage and watching for a tunnel that just came up; ends early when superseded.
    virtual QCoro::Task<> _runConnectedSequence() = 0;
    /// After a failed start: whether the kill switch holds the machine now.
    virtual bool _holdAfterFailedStart() = 0;
    /// A newer start or stop was asked for: the running operation ends at this step.
    bool _superseded() const { return m_operations.runningSuperseded(); }
    /// The only writer of the stage: publishes and logs a change, ignores a repeat.
    void _updateStage(VpnStage stage);
    void _setServerResponding(bool responding);

    VpnStage m_currentStage = VpnStage::Disconnected;
    OperationQueue m_operations;
    bool m_busy = false;
    /// The connection controller's kill switch choice as last handed over (start, stop, updateKillSwitch), for what
    /// the engine does on its own (a dropped tunnel, a failed start); the newest call's, also for a start under way.
    /// Never read from the store: the controller owns the choice.
    bool m_killSwitchEnabled = false;

private:
    bool m_serverResponding = true;
    quint64 m_startIntent = 0; // the newest start's intent and configuration, for a repeated call
    QString m_startConfig;

    friend class EngineTestAccess; // tests publish stages without a machine behind them
};
