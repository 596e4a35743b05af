/*
 * Holds the process-wide engine, hands out queued stage and status subscriptions, publishes stage
 * changes, and runs start and stop through the operation queue. startVpn and stopVpn each take a
 * new intent (a repeated start aside) and then wait for a turn. A turn found superseded skips the
 * tunnel work. _busy follows the newest start's intent, so it stays set until that start ends.
 */
#include "service/windows_wireguard_engine.h"

#include "service/vpn_stage.h"
#include "utils/log.h"

namespace {
std::unique_ptr<WindowsWireguardEngine>& installedEngine() {
    // A function-local static is created on first use and lives until the program exits.
    static std::unique_ptr<WindowsWireguardEngine> engine;
    return engine;
}
} // namespace

WindowsWireguardEngine::WindowsWireguardEngine(EngineSeams seams, QObject* parent)
    : QObject(parent), m_seams(seams), m_paths(seams.environment), m_locator(m_paths, seams.files),
      _currentStage(VpnStage::disconnected) {}

WindowsWireguardEngine::~WindowsWireguardEngine() = default;

WindowsWireguardEngine& WindowsWireguardEngine::instance() {
    Q_ASSERT_X(installedEngine(), "WindowsWireguardEngine", "no engine installed");
    return *installedEngine();
}

bool WindowsWireguardEngine::hasInstance() {
    return installedEngine() != nullptr;
}

// Assigning destroys any engine installed before.
void WindowsWireguardEngine::install(std::unique_ptr<WindowsWireguardEngine> engine) {
    installedEngine() = std::move(engine);
}

// The caller owns the subscription, and the connection uses it as context, so deleting it ends
// delivery. The queued connection delivers only after the publishing call has returned.
std::unique_ptr<StageSubscription> WindowsWireguardEngine::vpnStageSnapshot() {
    auto subscription = std::make_unique<StageSubscription>();
    StageSubscription* target = subscription.get();
    connect(
        this, &WindowsWireguardEngine::stagePublished, target,
        [target](const QString& stage) { emit target->stage(stage); }, Qt::QueuedConnection);
    return subscription;
}

std::unique_ptr<StatusSubscription> WindowsWireguardEngine::vpnStatusSnapshot() {
    auto subscription = std::make_unique<StatusSubscription>();
    StatusSubscription* target = subscription.get();
    connect(
        this, &WindowsWireguardEngine::statusPublished, target,
        [target](const VpnStatus& status) { emit target->status(status); }, Qt::QueuedConnection);
    return subscription;
}

bool WindowsWireguardEngine::isConnected() const {
    return _currentStage.toLower() == VpnStage::connected;
}

void WindowsWireguardEngine::_updateStage(const QString& stage) {
    // A repeated stage is neither emitted nor logged.
    if (stage == _currentStage)
        return;
    _currentStage = stage;
    emit stagePublished(stage);
    logEvent("WG", QStringLiteral("Stage -> ") + stage);
}

QCoro::Task<> WindowsWireguardEngine::startVpn(VpnConfig config, bool killSwitch) {
    _killSwitchEnabled = killSwitch; // the newest wish, also for a start already under way
    // A second call with the same config, while the start it asked for is still the newest intent,
    // returns at once. A different config, or a call after a stop took a newer intent, starts
    // again.
    if (_busy && m_startIntent == m_operations.currentIntent() && m_startConfig == config.config)
        co_return;
    QPointer<WindowsWireguardEngine> self(this);
    const quint64 intent = m_operations.newIntent();
    m_startIntent = intent;
    m_startConfig = config.config;
    _busy = true;
    {
        const OperationQueue::Turn turn = co_await m_operations.waitTurn(intent);
        if (self && !turn.superseded())
            co_await _startTunnel(std::move(config));
    }
    // Only the newest start clears _busy; a start overtaken by a newer one leaves the flag to that
    // one.
    if (self && m_startIntent == intent)
        _busy = false;
}

QCoro::Task<> WindowsWireguardEngine::stopVpn(bool keepKillSwitch) {
    QPointer<WindowsWireguardEngine> self(this);
    _killSwitchEnabled = keepKillSwitch;
    const OperationQueue::Turn turn = co_await m_operations.waitTurn(m_operations.newIntent());
    if (self && !turn.superseded())
        co_await _stopTunnel(keepKillSwitch);
}
