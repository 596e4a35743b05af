// The controller's phase: attempts, the engine operations they wait on, and bringing the shown state back to the
// engine's stage when a hold ends. docs/connection.md draws the transitions.

#include "controller/connection/connection_controller.h"

#include "service/engine/vpn_engine.h"
#include "service/vpn_stage.h"
#include "core/log.h"
#include "core/time_limit.h"

#include <QMetaObject>

bool ConnectionController::connectInFlight() const {
    return m_phase == ConnectionPhase::Connecting || m_phase == ConnectionPhase::LeavingHold;
}

bool ConnectionController::isSwitchingServer() const {
    return m_phase == ConnectionPhase::Switching || m_phase == ConnectionPhase::Rotating ||
           m_phase == ConnectionPhase::ChainHopping;
}

bool ConnectionController::multiHopRunning() const {
    return m_multiHopActive && (connectInFlight() || m_phase == ConnectionPhase::ChainHopping);
}

void ConnectionController::beginAttempt(ConnectionPhase phase) {
    ++m_attempt;
    setPhase(phase);
    if (phase == ConnectionPhase::Stopping)
        emit stopRequested();
}

void ConnectionController::setPhase(ConnectionPhase phase) {
    const bool wasHeld = holdConnectedUi();
    const bool changed = phase != m_phase;
    m_phase = phase;
    if (wasHeld && !holdConnectedUi())
        queueResync();
    if (changed)
        emit phaseChanged();
}

QCoro::Task<bool> ConnectionController::runEngineOperation(QCoro::Task<> operation, std::optional<Millis> limit) {
    auto settleWhenEnded = [](QPointer<ConnectionController> self, QCoro::Task<> running,
                              quint64 attempt) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            if (self)
                self->settleAttempt(attempt);
            throw;
        }
        if (self)
            self->settleAttempt(attempt);
    };
    QCoro::Task<> tracked = settleWhenEnded(QPointer<ConnectionController>(this), std::move(operation), m_attempt);
    if (!limit) {
        co_await std::move(tracked);
        co_return true;
    }
    co_return co_await finishesWithin(m_clock, std::move(tracked), *limit);
}

void ConnectionController::settleAttempt(quint64 attempt) {
    // After the stages the operation published: they are queued, and so is this.
    QMetaObject::invokeMethod(
        this,
        [this, attempt] {
            if (attempt != m_attempt || m_phase == ConnectionPhase::Idle || m_phase == ConnectionPhase::ChainHopping)
                return;
            const VpnStage stage = engine().stage();
            if (stage != VpnStage::Connected && m_multiHopActive)
                _resetMultiHop(); // hop 1 never came up: the chain has nothing to go on from
            logEvent("VPN", QStringLiteral("Engine finished (stage=%1)").arg(stageText(stage)));
            beginAttempt(ConnectionPhase::Idle);
            resyncWithEngine();
        },
        Qt::QueuedConnection);
}

void ConnectionController::queueResync() {
    QMetaObject::invokeMethod(this, &ConnectionController::resyncWithEngine, Qt::QueuedConnection);
}

void ConnectionController::resyncWithEngine() {
    if (m_phase != ConnectionPhase::Idle || holdConnectedUi() || !VpnEngine::hasInstance())
        return;
    const VpnStage stage = engine().stage();
    if (stage == m_vpnState)
        return;
    // A kill switch held since an earlier run shows while the engine, new in this process, says "disconnected".
    if (m_vpnState == VpnStage::KillSwitchActive && stage == VpnStage::Disconnected)
        return;
    logEvent("VPN", QStringLiteral("Following the engine: %1").arg(stageText(stage)));
    applyStage(stage);
}

void ConnectionController::holdConnectedFor(qint64 ms) {
    m_holdConnectedUntilMs = m_clock.elapsedMs() + ms;
    const qint64 until = *m_holdConnectedUntilMs;
    m_clock.singleShot(Millis(ms), this, [this, until] {
        if (m_holdConnectedUntilMs == until)
            resyncWithEngine();
    });
}
