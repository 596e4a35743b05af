#pragma once
// What every tunnel engine promises the rest of the client (UnifiedVpnEngine forwards to the one installed).
//
// Stages: the engine reports what it does as a stage text from service/vpn_stage.h: "prepare", "connecting",
// ("authenticating"), "connected", "denied", "kill_switch_active", "disconnected". A stage is published only when it
// changes, later on the same thread, never from inside the call that changed it.
// Order: operations run one at a time and the newest intent wins. A start, a switch or a stop is a new intent: it
// ends a start still running at that start's next step, and that start then publishes nothing more. A kill switch
// change is not an intent: it runs after the operation under way, which already follows the new wish.
// Failure: no operation throws in ordinary use; a failed start ends in "denied" (or "kill_switch_active" when the
// kill switch holds), with the reason in the log.

#include "model/vpn_config.h"
#include "model/vpn_status.h"
#include "service/engine/engine_subscriptions.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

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
    virtual QCoro::Task<> startVpn(VpnConfig config, bool killSwitch) = 0;
    /// Takes the tunnel down: "kill_switch_active" with the block held when `keepKillSwitch`, else "disconnected"
    /// with the block lifted. Supersedes a running start.
    virtual QCoro::Task<> stopVpn(bool keepKillSwitch = false) = 0;
    /// The user's kill switch setting: arms at once while a tunnel is up, otherwise at the next connect; off also
    /// ends a hold ("kill_switch_active" becomes "disconnected").
    virtual QCoro::Task<> updateKillSwitch(bool on) = 0;
    /// Whether the client should show the kill switch as holding (also for a hold left by an earlier run).
    virtual QCoro::Task<bool> isKillSwitchBlocking() = 0;
    /// A start or switch is running or waiting for its turn.
    virtual bool isBusy() const = 0;

    /// Every stage published from now on; not the current one.
    std::unique_ptr<StageSubscription> vpnStageSnapshot();
    /// A status each second while connected: duration and the tunnel's traffic.
    std::unique_ptr<StatusSubscription> vpnStatusSnapshot();
    QString stage() const { return _currentStage; }
    /// True exactly in "connected"; "kill_switch_active" is not connected.
    bool isConnected() const;
    bool isVpnConnected() const { return isConnected(); }

signals:
    /// Internal broadcast; listeners use vpnStageSnapshot(), which delivers queued.
    void stagePublished(const QString& stage);
    /// Published each second while connected; listeners use vpnStatusSnapshot().
    void statusPublished(const VpnStatus& status);

protected:
    /// The only writer of the stage: publishes and logs a change, ignores a repeat.
    void _updateStage(const QString& stage);

    QString _currentStage;

private:
    friend class EngineTestAccess; // tests publish stages without a machine behind them
};
