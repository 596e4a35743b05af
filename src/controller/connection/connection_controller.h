#pragma once
// The connection side of HomeController: the one connection state every screen shows (vpnState), the path from
// a connect tap to a running tunnel and back, the seamless switch, the server catalogue and selection, the
// multi-hop chain, rotation and the connect/disconnect reports. It never drives WireGuard itself: it is the
// only caller of the installed VpnEngine and follows the engine's stages through onStage(). All on the UI thread.
// What the controller itself is doing is one ConnectionPhase (docs/connection.md draws its transitions). Every
// phase but Idle ends when the engine operation it started ends, whatever stages were held back meanwhile; the
// delayed checks on the Clock stay as a backstop. Once nothing is in progress and no hold applies, the state
// shown is the engine's stage.

#include "controller/connection/connection_ui.h"
#include "controller/connection/tap_effect.h"
#include "model/server.h"
#include "model/vpn_config.h"
#include "service/engine/vpn_engine.h"
#include "service/vpn_stage.h"
#include "core/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class ApiClient;
class DeviceInfo;
class PreferenceStore;
class HopChain;
class StageSubscription;
struct StartFailure;

/// What the connection side is doing on its own account (the engine's stages say what the tunnel does).
enum class ConnectionPhase {
    Idle,         ///< nothing of ours runs; the screens follow the engine
    Connecting,   ///< a connect runs (with multi-hop: hop 1)
    LeavingHold,  ///< a connect that began in the kill-switch hold runs; the hold's late stages are not shown
    Switching,    ///< a running tunnel moves to a picked server; the screens keep showing it connected
    Rotating,     ///< a rotation's switch to the same server; shown connected
    ChainHopping, ///< a multi-hop chain moves on from hop 1; shown connected
    Stopping,     ///< a disconnect or cancel takes the tunnel down
};

struct ConnectionSeams {
    ApiClient& api;
    PreferenceStore& preferences;
    Clock& clock;
    DeviceInfo& device;
};

class ConnectionController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis inFlightCheck{60000};
    static constexpr Millis switchCheck{15000};
    static constexpr Millis multiHopSwitchCheck{50000};
    static constexpr Millis switchDebounce{1000};
    static constexpr Millis startLimit{5000};
    static constexpr Millis startLimitFromHold{20000};
    static constexpr Millis skipPinWindow{120000};
    static constexpr Millis skipPinLinger{3000};
    static constexpr Millis rotationTick{5000};
    static constexpr Millis analyticsRetryDelay{5000};
    static constexpr int analyticsRetryLimit = 8;

    explicit ConnectionController(ConnectionSeams seams, QObject* parent = nullptr);
    ~ConnectionController() override;

    void setUi(ConnectionUi* ui) { m_ui = ui ? ui : &m_headlessUi; }
    /// Where getIPText asks; empty means the build setting.
    void setIpLookupUrl(QUrl url) { m_ipLookupUrl = std::move(url); }

    // ---- Lifecycle ----
    /// Restores the state from the engine (not waited for) and runs the state reactions from then on.
    void start();
    /// Stops the rotation and report retry timers and the state reactions.
    void close();
    QCoro::Task<> updateVpnState();
    /// Feeds the engine's stage stream into onStage (the home screen does this when first shown); idempotent.
    void subscribeToEngineStages();

    // ---- State ----
    VpnStage vpnState() const { return m_vpnState; }
    /// The first write always notifies, later ones only on a change; observers run before this returns.
    void setVpnState(VpnStage state);
    /// The screens show the connection as up (switch, rotation or the multi-hop hold).
    bool holdConnectedUi() const;
    /// The home screen and the tray show "Connecting...": a connect under way, or tapped and waiting its turn.
    bool checkConnecting() const;
    /// While connected: false when the server stopped answering (the home screen says so).
    bool serverResponding() const { return m_serverResponding; }
    std::optional<QDateTime> connectionStartTime() const { return m_connectionStartTime; }
    ConnectionPhase phase() const { return m_phase; }
    /// What a tap on the connect button would do now (after the consent and the server checks).
    TapEffect tapEffect() const;
    bool isSwitchingServer() const;
    bool connectInFlight() const;
    bool leavingKillSwitchHold() const { return m_phase == ConnectionPhase::LeavingHold; }
    bool isRotating() const { return m_phase == ConnectionPhase::Rotating; }
    bool skipPinActive() const { return m_skipPinActive; }
    /// The user's kill switch choice. This controller owns it: every engine call it makes carries it, and nothing
    /// else hands it to an engine.
    bool killSwitchOn() const;
    /// Stores the choice, brings the engine in line (it applies it after what runs now) and, when off, ends a hold
    /// that is no longer wanted. When the engine cannot change the block, the user is told in the snack bar and the
    /// stored choice becomes what is in force; false then.
    QCoro::Task<bool> setKillSwitch(bool on);
    /// What the user reads when the change to `wish` was refused and the block is `armed` now.
    static QString killSwitchFailureText(bool wish, bool armed);
    /// The kill switch was turned off: the hold ends without a tunnel.
    void onKillSwitchTurnedOff();
    /// After the split tunnelling settings changed: hands them to a running tunnel or a held block (after what
    /// runs now). The reason they are not in force, for the user, or empty.
    QCoro::Task<QString> applySplitTunnel();

    // ---- Connect, disconnect, switch ----
    /// The single entry of every connect button: connects, disconnects or cancels, by state.
    QCoro::Task<> onTryConnect();
    QCoro::Task<> connectToVpn();
    /// Moves a running (or starting) tunnel to the selected server without a disconnect.
    QCoro::Task<> _switchServer();
    static VpnConfig _vpnConfigForServer(const Server& server);
    /// One stage from the engine.
    void onStage(VpnStage stage);
    /// A start that failed: the user is told why, the log gets the detail.
    void onStartFailed(const StartFailure& failure);
    void connectedTime();
    void _beginSkipPinForVpnConnect();
    void _endSkipPinForVpnConnect();
    /// The public IP address, or the empty text.
    QCoro::Task<QString> getIPText();

    // ---- Catalogue and selection ----
    const std::vector<Server>& servers() const { return m_servers; }
    const std::optional<Server>& selectedServer() const { return m_selectedServer; }
    /// Fetches the catalogue; never fails towards the caller.
    QCoro::Task<> getServers();
    /// A user's pick: stored, then connected to or switched to.
    void saveSelectedServer(const Server& server);
    std::optional<Server> _findServerById(qint64 id) const;

    // ---- Multi-hop ----
    static std::vector<qint64> _parseMultiHopIds(const QJsonValue& value);
    bool multiHopActive() const { return m_multiHopActive; }
    /// A chain's runner is between its start and its end step: hop 1 connecting, or the further hops.
    bool multiHopRunning() const;
    void _resetMultiHop();

    // ---- Rotation ----
    /// The resume check: rotates at once when a rotation fell due while away.
    void checkPendingRotation();
    std::optional<QDateTime> nextRotationAt() const { return m_nextRotationAt; }
    bool rotationTimerActive() const;

    // ---- Reporting ----
    QCoro::Task<> reportAnalyticsConnect();
    QCoro::Task<> reportAnalyticsDisconnect();
    QCoro::Task<QString> getDeviceId();
    QCoro::Task<QString> getDeviceName();
    std::optional<qint64> connectionId() const { return m_connectionId; }
    int analyticsRetryCount() const { return m_analyticsRetryCount; }
    bool analyticsRetryPending() const;

signals:
    void vpnStateChanged(VpnStage state);
    void serversChanged();
    void selectedServerChanged();
    void serverRespondingChanged(bool responding);
    /// The home screen starts (connected) or stops (disconnected) its duration display.
    void durationDisplayStarted();
    void durationDisplayStopped();
    /// The phase changed; with it, perhaps, what a tap does (tapEffect).
    void phaseChanged();
    /// A disconnect or cancel begins: the tunnel going down next was asked for.
    void stopRequested();
    /// A connect failed; the user is told `message` on the window too (see showConnectFailure).
    void connectFailed(const QString& title, const QString& message);

private:
    /// The one tunnel engine of the process; nothing but this controller drives it.
    static VpnEngine& engine() { return VpnEngine::instance(); }
    void onStateChanged(VpnStage state);
    /// Intake steps from the state write on, for a stage the filters let through (or the engine's current one).
    void applyStage(VpnStage stage);
    /// A new attempt in `phase`: whatever an earlier attempt still has running can no longer change the state.
    void beginAttempt(ConnectionPhase phase);
    /// The same attempt goes on in `phase`; a hold that ends brings the shown state back to the engine's.
    void setPhase(ConnectionPhase phase);
    /// Runs an engine operation for the current attempt, waiting at most `limit`; true when it ended in time.
    /// Whenever it ends, later too, the attempt is settled from the engine's stage.
    QCoro::Task<bool> runEngineOperation(QCoro::Task<> operation, std::optional<Millis> limit = std::nullopt);
    void settleAttempt(quint64 attempt);
    /// Shows the engine's stage once nothing is in progress and no hold applies; after stages already queued.
    void queueResync();
    void resyncWithEngine();
    QCoro::Task<> disconnectTap();
    QCoro::Task<> cancelTap(VpnStage state);
    /// A tap while something of ours runs: nothing changes, and the user reads what it is waiting for.
    void explainBusyTap();
    QCoro::Task<> startConnect(bool fromHold);
    QCoro::Task<> switchTo(bool rotation);
    void scheduleTrailingSwitch();
    void scheduleInFlightCheck();
    void scheduleSwitchCheck();
    static QString noConfigurationMessage();
    void showSnackBar(const QString& title, const QString& message, Millis duration = Millis(3000));
    /// A failed connect is never silent, even with the window hidden: a snack bar (held until the window shows)
    /// and connectFailed, which the desktop notices turn into a notification.
    void showConnectFailure(const QString& title, const QString& message, Millis duration);
    bool multiHopOn() const;
    void setSelectedServer(const Server& server);
    void storeSelectedServer(const Server& server);
    std::optional<Server> readStoredServer(bool* unreadable) const;

    std::optional<Server> _prepareMultiHopChain();
    QCoro::Task<> _runMultiHopChain();
    /// Ends the walk of the chain under way, if any; it acts on nothing from then on.
    void cancelHopChain();
    void holdConnectedFor(qint64 ms);
    void writeConnectedIfNeeded();

    void _startRotatingVpnTimer();
    void _checkRotationDue();
    void _stopRotatingVpnTimer();
    void _reconnectSameServer();
    void scheduleNextRotation();

    void _scheduleAnalyticsRetry();
    QCoro::Task<> sendConnectReport();

    ApiClient& m_api;
    PreferenceStore& m_preferences;
    Clock& m_clock;
    DeviceInfo& m_device;
    HeadlessConnectionUi m_headlessUi;
    ConnectionUi* m_ui = &m_headlessUi;
    QUrl m_ipLookupUrl;

    VpnStage m_vpnState = VpnStage::Disconnected;
    bool m_vpnStateWritten = false;
    QMetaObject::Connection m_stateWorker;
    std::unique_ptr<StageSubscription> m_stageSubscription;
    bool m_serverResponding = true;

    ConnectionPhase m_phase = ConnectionPhase::Idle;
    quint64 m_attempt = 0;
    bool m_trailingSwitchPending = false;
    std::optional<qint64> m_lastSwitchAtMs;       // monotonic
    std::optional<qint64> m_holdConnectedUntilMs; // monotonic
    int m_splitReapplies = 0;                     // exclusion changes still being applied
    std::optional<QDateTime> m_connectionStartTime;
    bool m_skipPinActive = false;
    int m_skipPinGeneration = 0;
    std::unique_ptr<ClockTimer> m_skipPinTimer;

    std::vector<Server> m_servers;
    std::optional<Server> m_selectedServer;

    std::vector<Server> m_multiHopChain;
    bool m_multiHopActive = false;
    std::shared_ptr<HopChain> m_hopChain; // the walk under way; shared with its runner, which outlives a cancel

    QPointer<ClockTimer> m_rotationTimer;
    std::optional<QDateTime> m_nextRotationAt;

    bool m_connectReported = false;
    bool m_analyticsInFlight = false;
    std::optional<qint64> m_connectionId;
    std::unique_ptr<ClockTimer> m_analyticsRetryTimer;
    int m_analyticsRetryCount = 0;
};
