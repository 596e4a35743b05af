// Rotation: a running connection is switched again to the same server at a fixed interval, without showing a
// disconnect. A 5-second check drives it while the app runs; checkPendingRotation catches one due while away.

#include "controller/connection/connection_controller.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "service/vpn_stage.h"
#include "core/detached_task.h"
#include "core/log.h"

namespace {
QString timeText(const QDateTime& time) {
    return time.toString(Qt::ISODate);
}
} // namespace

bool ConnectionController::rotationTimerActive() const {
    return m_rotationTimer && m_rotationTimer->isActive();
}

// The interval is in minutes (default 10): with 10, the next rotation is now plus 600 seconds. It
// is persisted as milliseconds since the epoch so checkPendingRotation can recover it after a
// restart.
void ConnectionController::scheduleNextRotation() {
    const qint64 minutes = m_preferences.readInt(PrefKey::rotatingVpnInterval, 10);
    m_nextRotationAt = m_clock.now().addSecs(minutes * 60);
    m_preferences.write(PrefKey::nextRotationTime, QJsonValue(m_nextRotationAt->toMSecsSinceEpoch()));
}

void ConnectionController::_startRotatingVpnTimer() {
    cancelTimer(m_rotationTimer);
    scheduleNextRotation();
    logEvent("RotatingVPN", QStringLiteral("Next rotation at %1 (every %2 min)")
                                .arg(timeText(*m_nextRotationAt))
                                .arg(m_preferences.readInt(PrefKey::rotatingVpnInterval, 10)));
    // Restarting cancels any earlier timer first, so only one periodic check ever runs.
    m_rotationTimer = m_clock.startPeriodic(rotationTick, this, [this] { _checkRotationDue(); });
}

void ConnectionController::_checkRotationDue() {
    const bool rotating = m_preferences.readBool(PrefKey::rotatingVpn);
    // While rotation is on but the connection is not up (or already rotating), the timer keeps
    // ticking and nothing happens; only turning the preference off stops it.
    if (rotating && m_vpnState == VpnStage::Connected && !isRotating()) {
        if (m_nextRotationAt && m_clock.now() > *m_nextRotationAt) {
            logEvent("RotatingVPN", QStringLiteral("Rotation time reached — reconnecting..."));
            _reconnectSameServer();
        }
        return;
    }
    if (!rotating)
        _stopRotatingVpnTimer();
}

void ConnectionController::_stopRotatingVpnTimer() {
    cancelTimer(m_rotationTimer);
    m_nextRotationAt.reset();
    m_preferences.remove(PrefKey::nextRotationTime);
}

// Without a selected server nothing happens and the schedule is not advanced.
void ConnectionController::_reconnectSameServer() {
    if (!m_selectedServer)
        return;
    // The schedule restarts from now whether or not the switch succeeds.
    scheduleNextRotation();
    logEvent("RotatingVPN", QStringLiteral("Switching — next rotation at %1").arg(timeText(*m_nextRotationAt)));
    startDetached("RotatingVPN", switchTo(true));
}

// The stored time is read only when none is held in memory. An overdue rotation runs at once;
// otherwise the periodic check is started if it is not running.
void ConnectionController::checkPendingRotation() {
    if (!m_preferences.readBool(PrefKey::rotatingVpn) || m_vpnState != VpnStage::Connected)
        return;
    if (!m_nextRotationAt) {
        if (const std::optional<qint64> stored = m_preferences.intValue(PrefKey::nextRotationTime))
            m_nextRotationAt = QDateTime::fromMSecsSinceEpoch(*stored).toLocalTime();
    }
    if (m_nextRotationAt && m_clock.now() > *m_nextRotationAt) {
        logEvent("RotatingVPN", QStringLiteral("App resumed — rotation was overdue, triggering now"));
        _reconnectSameServer();
        return;
    }
    if (!rotationTimerActive())
        _startRotatingVpnTimer();
}
