/*
 * Turns a connect failure into a translated sentence, chosen by the failure's kind. Two kinds put
 * the failure's detail into their text, and every other kind ignores it. Any kind that no case
 * returns for, TunnelNotStarted among them, gets the generic retry text after the switch.
 */
#include "controller/connection/connect_failure_text.h"

#include <QCoreApplication>

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("ConnectFailure", text);
}
} // namespace

QString connectFailureText(const StartFailure& failure) {
    switch (failure.kind) {
    case StartFailureKind::HelperUnreachable:
        return tr("The VPN helper service is not running or cannot be reached. Start korvane-tunnel-helper and try "
                  "again.");
    case StartFailureKind::HelperRefused:
        // The helper's reason is quoted as given, so the user sees its own words.
        return tr("The VPN helper service refused to connect: %1").arg(failure.detail);
    case StartFailureKind::InterfaceMismatch:
        return tr("This app and the VPN helper service are set up for different network interfaces: %1. Remove "
                  "the app's interface setting or make the two match.")
            .arg(failure.detail);
    case StartFailureKind::ServerSilent:
        return tr("The server does not answer. Try another server or check your internet connection.");
    case StartFailureKind::ConfigUnusable:
        return tr("This server's settings cannot be used. Please select another server.");
    case StartFailureKind::FirewallFailed:
        return tr("The firewall rules could not be applied, so the VPN was not connected.");
    case StartFailureKind::WireGuardMissing:
        return tr("WireGuard is not installed and could not be installed. Install WireGuard and try again.");
    // No text of its own: it shares the generic text below with any kind that has no case.
    case StartFailureKind::TunnelNotStarted:
        break;
    }
    return tr("The VPN tunnel could not be started. Please try again.");
}
