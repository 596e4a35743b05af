// A failed start: never silence, never an endless "Connecting...".

#include "controller/connection/connect_failure_text.h"
#include "controller/connection/connection_controller.h"

#include "core/log.h"

#include <QCoreApplication>

void ConnectionController::onStartFailed(const StartFailure& failure) {
    logEvent("VPN", QStringLiteral("Connect failed (%1): %2")
                        .arg(static_cast<int>(failure.kind))
                        .arg(failure.detail.isEmpty() ? QStringLiteral("no detail") : failure.detail));
    showSnackBar(QCoreApplication::translate("ConnectFailure", "Connection failed"), connectFailureText(failure),
                 Millis(8000));
}
