#include "controller/connection_notices.h"

#include "controller/connection/connection_controller.h"
#include "core/detached_task.h"
#include "model/server.h"
#include "service/desktop_notifier.h"

ConnectionNotices::ConnectionNotices(ConnectionController& connection, DesktopNotifier& notifier, QObject* parent)
    : QObject(parent), m_connection(&connection), m_notifier(notifier) {
    // What is shown at start is where the client begins, not news.
    m_shown = connection.holdConnectedUi() ? VpnStage::Connected : connection.vpnState();
    connect(&connection, &ConnectionController::stopRequested, this, [this] { m_stopAsked = true; });
    connect(&connection, &ConnectionController::vpnStateChanged, this, &ConnectionNotices::onState);
    connect(&connection, &ConnectionController::connectFailed, this,
            [this](const QString& title, const QString& message) {
                m_failureTold = true;
                notify(title, message);
            });
}

void ConnectionNotices::onState(VpnStage rawState) {
    if (!m_connection)
        return;
    // A switch or rotation keeps the connection shown as up: no news while it runs.
    const VpnStage state = m_connection->holdConnectedUi() ? VpnStage::Connected : rawState;
    if (!stageIsAny(state, {VpnStage::Connected, VpnStage::Disconnected, VpnStage::KillSwitchActive}))
        return; // the steps in between are the window's to show
    // A stop that was asked for ends in one of these states, whichever it is.
    const bool asked = std::exchange(m_stopAsked, false);
    const bool failureTold = std::exchange(m_failureTold, false);
    const VpnStage before = std::exchange(m_shown, state);
    // A failed connect ends in the hold or disconnected; the failure's notice says more than either would.
    if (state == before || (failureTold && state != VpnStage::Connected))
        return;

    if (state == VpnStage::Connected) {
        const std::optional<Server>& server = m_connection->selectedServer();
        const QString where = server ? server->vpnCountry.value_or(server->name.value_or(QString())) : QString();
        notify(tr("Connected"), where.isEmpty() ? tr("Your connection is protected.")
                                                : tr("Connected to %1. Your connection is protected.").arg(where));
    } else if (state == VpnStage::KillSwitchActive) {
        notify(tr("Internet blocked"),
               tr("The kill switch is blocking the internet. Reconnect, or turn it off to restore access."));
    } else if (before == VpnStage::Connected && !asked) {
        notify(tr("Connection dropped"), tr("The VPN tunnel went down. Your traffic is no longer protected."));
    } else if (before == VpnStage::Connected || before == VpnStage::KillSwitchActive) {
        notify(tr("Disconnected"), tr("You are no longer connected to the VPN."));
    }
}

void ConnectionNotices::notify(const QString& title, const QString& body) {
    startDetached("Notifications", m_notifier.show(noticeId, title, body, payload));
}
