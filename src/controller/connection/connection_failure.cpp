// A failed start: never silence, never an endless "Connecting...".

#include "controller/connection/connect_failure_text.h"
#include "controller/connection/connection_controller.h"

#include "core/log.h"

#include <QCoreApplication>

// The failure text is derived once and reused in the log line, so the log records exactly what the
// user was shown.
void ConnectionController::onStartFailed(const StartFailure& failure) {
    const QString shown = connectFailureText(failure);
    logEvent("VPN", QStringLiteral("Connect failed: %1 (told the user: %2)")
                        .arg(failure.detail.isEmpty() ? QStringLiteral("no detail") : failure.detail, shown));
    showConnectFailure(QCoreApplication::translate("ConnectFailure", "Connection failed"), shown, Millis(8000));
}
