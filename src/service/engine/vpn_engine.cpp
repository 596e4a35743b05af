/*
 * Holds the process-wide engine and the parts every engine shares: queued turns for starts and
 * stops, a stage and a server-responding flag that publish only when they change, and
 * subscriptions that forward those signals queued. startVpn and stopVpn each take a new intent
 * from the operation queue and wait for their turn before calling the subclass's _startTunnel or
 * _stopTunnel. A subclass's start uses _prepareStart first and _finishStart last, so a failure is
 * published before the stage that ends it. The busy flag and the newest start's intent and
 * configuration let a repeated start return without queueing.
 */
#include "service/engine/vpn_engine.h"

#include "service/vpn_stage.h"
#include "service/wireguard/config_builder.h"
#include "core/log.h"

#include <QPointer>

#include <exception>

namespace {
// A function-local static, so the holder exists on first use; install() assigning a new engine
// destroys the one it held.
std::unique_ptr<VpnEngine>& installedEngine() {
    static std::unique_ptr<VpnEngine> engine;
    return engine;
}
} // namespace

VpnEngine::VpnEngine(QObject* parent) : QObject(parent) {}

VpnEngine::~VpnEngine() = default;

VpnEngine& VpnEngine::instance() {
    // Q_ASSERT_X is checked only in debug builds; in release builds, calling this with no engine
    // installed dereferences an empty pointer.
    Q_ASSERT_X(installedEngine(), "VpnEngine", "no engine installed");
    return *installedEngine();
}

bool VpnEngine::hasInstance() {
    return installedEngine() != nullptr;
}

void VpnEngine::install(std::unique_ptr<VpnEngine> engine) {
    installedEngine() = std::move(engine);
}

std::unique_ptr<StageSubscription> VpnEngine::vpnStageSnapshot() {
    auto subscription = std::make_unique<StageSubscription>();
    // The lambdas capture a raw pointer, but with target as the connection's context, Qt drops the
    // connection when the subscription is destroyed.
    StageSubscription* target = subscription.get();
    connect(
        this, &VpnEngine::stagePublished, target, [target](VpnStage stage) { emit target->stage(stage); },
        Qt::QueuedConnection);
    // Queued the same way, so a failure arrives just before the stage that ends its start.
    connect(
        this, &VpnEngine::startFailurePublished, target,
        [target](const StartFailure& failure) { emit target->startFailed(failure); }, Qt::QueuedConnection);
    return subscription;
}

std::unique_ptr<StatusSubscription> VpnEngine::vpnStatusSnapshot() {
    auto subscription = std::make_unique<StatusSubscription>();
    StatusSubscription* target = subscription.get();
    connect(
        this, &VpnEngine::statusPublished, target, [target](const VpnStatus& status) { emit target->status(status); },
        Qt::QueuedConnection);
    return subscription;
}

QCoro::Task<> VpnEngine::startVpn(VpnConfig config, bool killSwitch) {
    m_killSwitchEnabled = killSwitch; // the newest wish, also for a start already under way
    // A call counts as a repeat only while busy, while its start is still the queue's current
    // intent, and when the configuration text matches; a different configuration falls through and
    // supersedes it.
    if (m_busy && m_startIntent == m_operations.currentIntent() && m_startConfig == config.config)
        co_return;
    // The coroutine may resume after the engine is gone; self is then null, and every later member
    // access checks it first.
    QPointer<VpnEngine> self(this);
    const quint64 intent = m_operations.newIntent();
    m_startIntent = intent;
    m_startConfig = config.config;
    m_busy = true;
    {
        const OperationQueue::Turn turn = co_await m_operations.waitTurn(intent);
        try {
            // A superseded turn skips the start entirely, so it publishes nothing.
            if (self && !turn.superseded())
                co_await _startTunnel(std::move(config));
        } catch (const std::exception& error) {
            // No stack trace is portable here; the reason and the stage are what callers and logs rely on.
            logEvent("WG", QStringLiteral("startVpn error: ") + QString::fromLocal8Bit(error.what()));
            // A failure is published only while the engine lives, and always before Denied, the
            // order subscribers rely on.
            if (self) {
                _reportStartFailure({StartFailureKind::TunnelNotStarted, QString::fromLocal8Bit(error.what())});
                _updateStage(VpnStage::Denied);
            }
        }
    }
    // Only the newest start clears m_busy. For example, start A (intent 1) is superseded by start
    // B (intent 2); A ends with m_startIntent at 2, so busy stays set until B ends.
    if (self && m_startIntent == intent)
        m_busy = false;
}

QCoro::Task<> VpnEngine::stopVpn(bool keepKillSwitch) {
    QPointer<VpnEngine> self(this);
    // The wish is set before waiting, so a start still running reads the stop's kill switch
    // choice.
    m_killSwitchEnabled = keepKillSwitch;
    // Taking a new intent is what ends a running start at its next step.
    const OperationQueue::Turn turn = co_await m_operations.waitTurn(m_operations.newIntent());
    if (self && !turn.superseded())
        co_await _stopTunnel(keepKillSwitch);
}

std::optional<QString> VpnEngine::_prepareStart(const VpnConfig& config) {
    _updateStage(VpnStage::Prepare);
    const WgConfig wg = WgConfigBuilder::parseConfig(config);
    // An empty WireGuard text is the only case treated as no tunnel.
    if (wg.text.isEmpty()) {
        logEvent("WG", QStringLiteral("No WireGuard config found"));
        _reportStartFailure({StartFailureKind::ConfigUnusable, QStringLiteral("no WireGuard configuration")});
        _updateStage(VpnStage::Denied);
        return std::nullopt;
    }
    logEvent("WG", QStringLiteral("Parsed WireGuard config (%1 chars)").arg(wg.text.size()));
    _updateStage(VpnStage::Connecting);
    return wg.text;
}

QCoro::Task<> VpnEngine::_finishStart(bool up, StartFailure failure) {
    if (!up) {
        logEvent("WG", failure.detail.isEmpty() ? QStringLiteral("Connection failed")
                                                : QStringLiteral("Connection failed: ") + failure.detail);
        _reportStartFailure(failure);
        // The subclass decides between the two end stages.
        _updateStage(_holdAfterFailedStart() ? VpnStage::KillSwitchActive : VpnStage::Denied);
        co_return;
    }
    QPointer<VpnEngine> self(this);
    co_await _runConnectedSequence();
    // Success is logged only when the engine lives and no newer operation took over during the
    // connected sequence.
    if (self && !_superseded())
        logEvent("WG", QStringLiteral("VPN connected successfully!"));
}

void VpnEngine::_reportStartFailure(const StartFailure& failure) {
    emit startFailurePublished(failure);
}

bool VpnEngine::isConnected() const {
    return m_currentStage == VpnStage::Connected;
}

void VpnEngine::_updateStage(VpnStage stage) {
    // Repeats are dropped, so subscribers see each change once.
    if (stage == m_currentStage)
        return;
    m_currentStage = stage;
    emit stagePublished(stage);
    logEvent("WG", QStringLiteral("Stage -> ") + stageText(stage));
}

void VpnEngine::_setServerResponding(bool responding) {
    if (responding == m_serverResponding)
        return;
    m_serverResponding = responding;
    logEvent("WG", responding ? QStringLiteral("Server answers again") : QStringLiteral("Server not responding"));
    emit serverRespondingChanged(responding);
}
