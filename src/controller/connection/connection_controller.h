#pragma once
// The connection side of HomeController: the one connection state every screen shows (vpnState), the path from
// a connect tap to a running tunnel and back, the seamless switch, the server catalogue and selection, the
// multi-hop chain, rotation and the connect/disconnect reports. It never drives WireGuard itself: it calls
// UnifiedVpnEngine and follows the engine's stages through onStage(). All on the UI thread; the boolean flags
// below are the locks, and each has a delayed check on the Clock so a lost stage cannot leave it set.

#include "controller/connection/connection_ui.h"
#include "model/server.h"
#include "model/vpn_config.h"
#include "utils/clock.h"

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
class SignalLatch;
class StageSubscription;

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
    QString vpnState() const { return m_vpnState; }
    /// The first write always notifies, later ones only on a change; observers run before this returns.
    void setVpnState(const QString& state);
    /// The screens show the connection as up (switch, rotation or the multi-hop hold).
    bool holdConnectedUi() const;
    /// The home screen shows "Connecting...".
    bool checkConnecting() const;
    std::optional<QDateTime> connectionStartTime() const { return m_connectionStartTime; }
    bool isSwitchingServer() const { return m_isSwitchingServer; }
    bool connectInFlight() const { return m_connectInFlight; }
    bool leavingKillSwitchHold() const { return m_leavingKillSwitchHold; }
    bool isRotating() const { return m_isRotating; }
    bool skipPinActive() const { return m_skipPinActive; }
    /// The settings screen turned the kill switch off: the hold ends without a tunnel.
    void onKillSwitchTurnedOff();

    // ---- Connect, disconnect, switch ----
    /// The single entry of every connect button: connects, disconnects or cancels, by state.
    QCoro::Task<> onTryConnect();
    QCoro::Task<> connectToVpn();
    /// Moves a running (or starting) tunnel to the selected server without a disconnect.
    QCoro::Task<> _switchServer();
    static VpnConfig _vpnConfigForServer(const Server& server);
    /// One stage from the engine.
    void onStage(const QString& stage);
    void connectedTime();
    void signalVpnConnected();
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
    const std::vector<Server>& multiHopChain() const { return m_multiHopChain; }
    bool multiHopActive() const { return m_multiHopActive; }
    bool multiHopRunning() const { return m_multiHopRunning; }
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
    bool connectReported() const { return m_connectReported; }

signals:
    void vpnStateChanged(const QString& state);
    void serversChanged();
    void selectedServerChanged();
    /// The home screen starts (connected) or stops (disconnected) its duration display.
    void durationDisplayStarted();
    void durationDisplayStopped();

private:
    void onStateChanged(const QString& state);
    QCoro::Task<> disconnectTap();
    QCoro::Task<> cancelTap(QString state);
    QCoro::Task<> startConnect(bool fromHold);
    void scheduleInFlightCheck();
    void scheduleSwitchCheck();
    void showSnackBar(const QString& title, const QString& message, Millis duration = Millis(3000));
    bool multiHopOn() const;
    void setSelectedServer(const Server& server);
    void storeSelectedServer(const Server& server);
    std::optional<Server> readStoredServer(bool* unreadable) const;

    std::optional<Server> _prepareMultiHopChain();
    QCoro::Task<> _runMultiHopChain();
    QCoro::Task<> walkChain(bool* hopOneConnected);
    QCoro::Task<bool> _waitForVpnConnected();
    QCoro::Task<bool> _reconnectToHop(Server server, int hop, int hopCount);
    QCoro::Task<bool> _pollUntilNativeConnected(bool requireReconnect = false,
                                                std::optional<qint64> reconnectNotBeforeMs = std::nullopt);
    bool hopSignalCompleted() const;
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

    QString m_vpnState = QStringLiteral("disconnected");
    bool m_vpnStateWritten = false;
    QMetaObject::Connection m_stateWorker;
    std::unique_ptr<StageSubscription> m_stageSubscription;

    bool m_isSwitchingServer = false;
    bool m_connectInFlight = false;
    bool m_leavingKillSwitchHold = false;
    bool m_isRotating = false;
    std::optional<qint64> m_lastSwitchAtMs;       // monotonic
    std::optional<qint64> m_holdConnectedUntilMs; // monotonic
    std::optional<QDateTime> m_connectionStartTime;
    bool m_skipPinActive = false;
    int m_skipPinGeneration = 0;
    std::unique_ptr<ClockTimer> m_skipPinTimer;

    std::vector<Server> m_servers;
    std::optional<Server> m_selectedServer;

    std::vector<Server> m_multiHopChain;
    bool m_multiHopActive = false;
    bool m_multiHopRunning = false;
    std::shared_ptr<SignalLatch> m_hopConnectedSignal;

    QPointer<ClockTimer> m_rotationTimer;
    std::optional<QDateTime> m_nextRotationAt;

    bool m_connectReported = false;
    bool m_analyticsInFlight = false;
    std::optional<qint64> m_connectionId;
    std::unique_ptr<ClockTimer> m_analyticsRetryTimer;
    int m_analyticsRetryCount = 0;
};
