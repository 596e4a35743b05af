// Split tunnelling: the settings page stores the exclusions, and a tunnel (or block) already in force takes them
// from here without a reconnect; a connect or switch reads them itself.

#include "controller/connection/connection_controller.h"

#include "service/engine/vpn_engine.h"
#include "core/log.h"

#include <QPointer>

#include <exception>

namespace {
// Long enough for a tunnel brought up again through a fast switch; the screens follow the engine afterwards.
constexpr qint64 holdWhileReapplyingMs = 30000;
constexpr qint64 settleAfterReapplyMs = 1000;
} // namespace

QCoro::Task<QString> ConnectionController::applySplitTunnel() {
    QPointer<ConnectionController> self(this);
    // An engine that brings the tunnel up again to apply them passes through "connecting": the same connection
    // goes on, so the screens keep showing it (and its timer) unless it ends. A change made while an earlier one
    // is applied waits for it, so the hold is renewed for both.
    const bool hold = (engine().isConnected() && !holdConnectedUi()) || m_splitReapplies > 0;
    if (hold)
        holdConnectedFor(holdWhileReapplyingMs);
    const std::optional<qint64> heldUntil = m_holdConnectedUntilMs;
    ++m_splitReapplies;
    QString error;
    try {
        error = co_await engine().updateSplitTunnel();
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    if (!self)
        co_return QString();
    --m_splitReapplies;
    // The engine's last stages are still on their way (queued): the hold lasts a moment longer for them, then the
    // screens follow the engine. A later change still to be applied keeps it, and so does a hold set meanwhile
    // for something else.
    if (hold && m_splitReapplies == 0 && m_holdConnectedUntilMs == heldUntil)
        holdConnectedFor(settleAfterReapplyMs);
    if (error.isEmpty())
        co_return QString();
    logEvent("VPN", QStringLiteral("Split tunnelling change not applied: %1").arg(error));
    const QString shown = tr("The exclusions could not be applied: %1").arg(error);
    showSnackBar(tr("Split Tunnelling"), shown, Millis(8000));
    co_return shown;
}
