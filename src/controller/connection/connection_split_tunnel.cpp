// Split tunnelling: the settings page stores the exclusions, and a tunnel (or block) already in force takes them
// from here without a reconnect; a connect or switch reads them itself.

#include "controller/connection/connection_controller.h"

#include "service/engine/vpn_engine.h"
#include "core/log.h"

#include <exception>

QCoro::Task<QString> ConnectionController::applySplitTunnel() {
    QString error;
    try {
        error = co_await engine().updateSplitTunnel();
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    if (error.isEmpty())
        co_return QString();
    logEvent("VPN", QStringLiteral("Split tunnelling change not applied: %1").arg(error));
    const QString shown = tr("The exclusions could not be applied: %1").arg(error);
    showSnackBar(tr("Split Tunnelling"), shown, Millis(8000));
    co_return shown;
}
