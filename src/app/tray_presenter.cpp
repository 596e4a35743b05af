/*
 * Keeps the tray icon in step with the signed-in session and the connection. The constructor hands
 * the tray guarded handlers for menu choices and icon activation, ties every connection and
 * account change to refresh(), and refreshes once. refresh() derives a TrayState and builds the
 * icon, tooltip and menu through the static helpers. Menu choices come back as entry ids to
 * onChoice, which either starts a connection attempt or calls the window actions.
 */
#include "app/tray_presenter.h"

#include "controller/account_controller.h"
#include "controller/home_controller.h"
#include "core/detached_task.h"
#include "model/server.h"
#include "service/vpn_stage.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"

TrayPresenter::TrayPresenter(SystemTray& tray, HomeController& home, const AccountController& account,
                             const PreferenceStore& preferences, Actions actions, QObject* parent)
    : QObject(parent), m_tray(tray), m_home(&home), m_preferences(preferences), m_actions(std::move(actions)) {
    // The tray may outlive this presenter, or go first when the process ends: neither side reaches the other
    // after it has gone.
    QPointer<TrayPresenter> self(this);
    m_tray.setChoiceHandler([self](const QString& entry) {
        if (self)
            self->onChoice(entry);
    });
    m_tray.setActivationHandler([self] {
        if (self && self->m_actions.showWindow)
            self->m_actions.showWindow();
    });
    ConnectionController& connection = home.connection();
    connect(&connection, &ConnectionController::vpnStateChanged, this, &TrayPresenter::refresh);
    connect(&connection, &ConnectionController::selectedServerChanged, this, &TrayPresenter::refresh);
    connect(&connection, &ConnectionController::phaseChanged, this, &TrayPresenter::refresh);
    // Signing in and out changes the user record.
    connect(&account, &AccountController::currentUserChanged, this, &TrayPresenter::refresh);
    // Without this first call the icon would wait for the next signal to appear.
    refresh();
}

// The checks run in priority order: a held-up UI counts as connected even while the stage is
// KillSwitchActive, and blocking wins over connecting.
TrayState TrayPresenter::stateOf(const ConnectionController& connection) {
    const VpnStage state = connection.vpnState();
    if (state == VpnStage::Connected || connection.holdConnectedUi())
        return TrayState::connected;
    if (state == VpnStage::KillSwitchActive)
        return TrayState::blocking;
    if (connection.checkConnecting())
        return TrayState::connecting;
    return TrayState::disconnected;
}

QString TrayPresenter::toolTipFor(TrayState state) {
    switch (state) {
    case TrayState::connected:
        return tr("KorvaneVPN: connected");
    case TrayState::connecting:
        return tr("KorvaneVPN: connecting");
    case TrayState::blocking:
        return tr("KorvaneVPN: kill switch is blocking the internet");
    case TrayState::disconnected:
        break;
    }
    return tr("KorvaneVPN: disconnected");
}

// Busy falls through: the label then follows the tray state, reading as disconnecting when it
// shows connected and as connecting otherwise.
TrayMenuEntry TrayPresenter::toggleFor(TrayState state, TapEffect effect) {
    // The entry says what choosing it does, as the home page's button does; while it can do nothing it says why.
    switch (effect) {
    case TapEffect::Connect:
        return TrayMenuEntry{toggleEntry, tr("Connect"), true, false};
    case TapEffect::Disconnect:
        return TrayMenuEntry{toggleEntry, tr("Disconnect"), true, false};
    case TapEffect::Cancel:
        return TrayMenuEntry{toggleEntry, tr("Cancel connecting"), true, false};
    case TapEffect::Busy:
        break;
    }
    return TrayMenuEntry{
        toggleEntry, state == TrayState::connected ? tr("Disconnecting, please wait") : tr("Connecting, please wait"),
        false, false};
}

QList<TrayMenuEntry> TrayPresenter::menuFor(TrayState state, TapEffect effect, const std::optional<Server>& server) {
    // A server in "Germany" named "Frankfurt" reads "Germany · Frankfurt"; when both texts are
    // equal only the country shows, and with no country the name alone (possibly empty).
    QString location = tr("No server selected");
    if (server) {
        const QString country = server->vpnCountry.value_or(QString());
        const QString name = server->name.value_or(QString());
        location = !country.isEmpty() && !name.isEmpty() && country != name ? country + QStringLiteral(" · ") + name
                   : !country.isEmpty()                                     ? country
                                                                            : name;
    }
    return {
        toggleFor(state, effect),
        TrayMenuEntry{serverEntry, tr("Server: %1").arg(location), false, true},
        TrayMenuEntry{showEntry, tr("Show window"), true, false},
        TrayMenuEntry{quitEntry, tr("Quit"), true, false},
    };
}

// Signed in is judged by a non-empty stored token, not by the user record; the account signal only
// prompts this re-check. A gone home controller or a missing tray also hides the icon.
void TrayPresenter::refresh() {
    const bool signedIn = !m_preferences.textValue(PrefKey::bearerToken).value_or(QString()).isEmpty();
    if (!m_home || !signedIn || !m_tray.isAvailable()) {
        if (m_tray.isShown())
            m_tray.hide();
        return;
    }
    ConnectionController& connection = m_home->connection();
    // m_state changes only while the icon is shown, so a hidden icon keeps the last state it
    // showed.
    m_state = stateOf(connection);
    m_tray.show(trayIconFor(m_state), toolTipFor(m_state),
                menuFor(m_state, connection.tapEffect(), connection.selectedServer()));
}

// The server entry has no branch here, so choosing it does nothing; the toggle's attempt is handed
// to startDetached rather than awaited.
void TrayPresenter::onChoice(const QString& entry) {
    if (entry == toggleEntry && m_home) {
        startDetached("Tray", m_home->connection().onTryConnect());
    } else if (entry == showEntry) {
        if (m_actions.showWindow)
            m_actions.showWindow();
    } else if (entry == quitEntry) {
        if (m_actions.quit)
            m_actions.quit();
    }
}
