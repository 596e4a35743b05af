/*
 * Restores the shown connection state from the engine and the stored preferences, filters every
 * engine stage through the controller's current phase, and reacts to each state change that
 * passes. Engine stages reach onStage, which drops those the phase or a hold should hide.
 * applyStage then writes the state through setVpnState, whose vpnStateChanged signal reaches
 * onStateChanged once start has connected it. The phase, the shown state, the connection start
 * time and the preference store are shared by all of these. The kill switch setting is kept here
 * too, and it falls back to what the engine really has in force when a change is refused.
 */
#include "controller/connection/connection_controller.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "service/engine/vpn_engine.h"
#include "service/vpn_stage.h"
#include "core/detached_task.h"
#include "core/log.h"

#include <exception>

// Without a window the snack bar becomes a log line; the duration is ignored.
void HeadlessConnectionUi::showSnackBar(const QString& title, const QString& message, Millis) {
    logEvent("VPN", QStringLiteral("%1: %2").arg(title, message));
}

// The seams are kept as references, so the api, preferences, clock and device must outlive the
// controller.
ConnectionController::ConnectionController(ConnectionSeams seams, QObject* parent)
    : QObject(parent), m_api(seams.api), m_preferences(seams.preferences), m_clock(seams.clock),
      m_device(seams.device) {}

ConnectionController::~ConnectionController() = default;

void ConnectionController::start() {
    // The restore is detached and start returns without waiting for it.
    startDetached("VPN", updateVpnState());
    // updateVpnState waits on the engine before its first write, so the reactions are in place for it.
    if (!m_stateWorker)
        m_stateWorker =
            connect(this, &ConnectionController::vpnStateChanged, this, &ConnectionController::onStateChanged);
}

// After close, state writes no longer reach onStateChanged; a later start connects them again.
void ConnectionController::close() {
    cancelTimer(m_rotationTimer);
    m_analyticsRetryTimer.reset();
    disconnect(m_stateWorker);
    m_stateWorker = {};
}

void ConnectionController::subscribeToEngineStages() {
    // Returns on every call after the first, so repeated subscriptions never add duplicate
    // connections.
    if (m_stageSubscription)
        return;
    m_stageSubscription = engine().vpnStageSnapshot();
    connect(m_stageSubscription.get(), &StageSubscription::stage, this, &ConnectionController::onStage);
    m_serverResponding = engine().serverResponding();
    // The lambda's context is the subscription, so this forwarding ends when the subscription is
    // destroyed.
    connect(&engine(), &VpnEngine::serverRespondingChanged, m_stageSubscription.get(), [this](bool responding) {
        m_serverResponding = responding;
        emit serverRespondingChanged(responding);
    });
    connect(m_stageSubscription.get(), &StageSubscription::startFailed, this, &ConnectionController::onStartFailed);
}

QCoro::Task<> ConnectionController::updateVpnState() {
    // The controller may be destroyed while suspended, so every resume checks self before touching
    // members.
    QPointer<ConnectionController> self(this);
    bool connected = engine().isConnected();
    if (!self)
        co_return;
    const bool autoConnect = m_preferences.readBool(PrefKey::autoConnect);
    const bool saveLastServer = m_preferences.readBool(PrefKey::saveLastServer, true);
    const std::optional<qint64> startTimeMs = m_preferences.intValue(PrefKey::vpnConnectedStartTime);
    // A missing key reads as a clean shutdown.
    const bool cleanShutdown = m_preferences.readBool(PrefKey::vpnCleanShutdown, true);

    // A tunnel that is up while the flag reads false is stopped. A failing stop is ignored and the
    // restore goes on as disconnected.
    if (connected && !cleanShutdown) {
        logEvent("VPN", QStringLiteral("Orphaned tunnel detected — stopping..."));
        try {
            co_await engine().stopVpn(false);
        } catch (...) {
        }
        if (!self)
            co_return;
        connected = false;
    }
    // Only the very first start, with the key absent, counts as following a clean shutdown.
    m_preferences.write(PrefKey::vpnCleanShutdown, false);

    // The stored start time is used only while the tunnel is still up, so the duration display
    // continues from the original connect.
    if (startTimeMs && connected)
        m_connectionStartTime = QDateTime::fromMSecsSinceEpoch(*startTimeMs).toLocalTime();

    bool unreadable = false;
    const std::optional<Server> stored = readStoredServer(&unreadable);
    // An unreadable stored server ends the restore with no selection, no auto-connect and no state
    // write, so the state keeps its initial Disconnected without any notification.
    if (unreadable) {
        logEvent("VPN", QStringLiteral("Stored server cannot be read — restore stopped"));
        co_return;
    }
    // A stored server is applied when the tunnel is up, so the screen shows the server in use even
    // if remembering servers is off.
    if (stored && (connected || saveLastServer))
        setSelectedServer(*stored);

    // Nobody signed in means no account to connect with: the window's sign-in comes first.
    const bool signedIn = !m_preferences.readText(PrefKey::bearerToken).isEmpty();
    // Auto-connect also needs saveLastServer, because it connects to the restored server.
    if (!connected && autoConnect && saveLastServer) {
        if (signedIn)
            startDetached("VPN", onTryConnect());
        else
            logEvent("VPN", QStringLiteral("Auto-connect skipped — nobody is signed in"));
    }

    // The block is checked only when disconnected. An error counts as not blocking, so the state
    // falls to Disconnected.
    if (!connected) {
        bool blocking = false;
        try {
            blocking = co_await engine().isKillSwitchBlocking();
        } catch (...) {
            blocking = false;
        }
        if (!self)
            co_return;
        if (blocking) {
            setVpnState(VpnStage::KillSwitchActive);
            co_return;
        }
    }
    setVpnState(connected ? VpnStage::Connected : VpnStage::Disconnected);
}

void ConnectionController::setVpnState(VpnStage state) {
    // Example: the first write of Disconnected still notifies because nothing was written yet;
    // writing Disconnected again returns here.
    if (m_vpnStateWritten && state == m_vpnState)
        return;
    m_vpnStateWritten = true;
    m_vpnState = state;
    emit vpnStateChanged(state);
}

bool ConnectionController::holdConnectedUi() const {
    // Example: a hold until 10000 ms with elapsedMs at 9500 still shows connected; at 10000 the
    // hold has ended.
    return isSwitchingServer() || (m_holdConnectedUntilMs && m_clock.elapsedMs() < *m_holdConnectedUntilMs);
}

bool ConnectionController::checkConnecting() const {
    // Stages such as Prepare or Authenticating count as connecting even without a connect of ours
    // in flight.
    if (holdConnectedUi() || stageIsAny(m_vpnState, {VpnStage::Connected, VpnStage::KillSwitchActive}))
        return false;
    // A connect that waits its turn behind another engine operation (a settings change) shows from the tap on.
    return connectInFlight() || !stageIsAny(m_vpnState, {VpnStage::Disconnected, VpnStage::Denied});
}

bool ConnectionController::killSwitchOn() const {
    return m_preferences.readBool(PrefKey::killSwitch);
}

QCoro::Task<bool> ConnectionController::setKillSwitch(bool on) {
    QPointer<ConnectionController> self(this);
    // Written before the engine call. If the engine does not apply it, the value is overwritten
    // below with the block actually in force.
    m_preferences.write(PrefKey::killSwitch, on);
    // This default covers a throwing engine call. Example: on=true throws, so armed=false, the
    // stored choice becomes false and the user reads "could not be turned on".
    KillSwitchOutcome outcome{false, !on};
    try {
        outcome = co_await engine().updateKillSwitch(on);
    } catch (const std::exception& error) {
        logEvent("VPN", QStringLiteral("Kill switch change failed: %1").arg(QString::fromUtf8(error.what())));
    }
    if (!self)
        co_return false;
    if (!outcome.applied) {
        // The setting shows what is in force, and the user learns why it is not what they chose.
        m_preferences.write(PrefKey::killSwitch, outcome.armed);
        showSnackBar(tr("Kill Switch"), killSwitchFailureText(on, outcome.armed));
        co_return false;
    }
    // Only turning the switch off can end a hold; turning it on needs nothing more here.
    if (!on)
        onKillSwitchTurnedOff();
    co_return true;
}

QString ConnectionController::killSwitchFailureText(bool wish, bool armed) {
    // The block matches the wish but the engine did not apply the change, so only the persisted
    // setting is in doubt.
    if (wish == armed)
        return tr("The kill switch setting could not be saved, so it may not be kept when the VPN service restarts. "
                  "Please try again.");
    return wish ? tr("The kill switch could not be turned on: the firewall rules could not be applied. Please try "
                     "again.")
                : tr("The kill switch could not be turned off, so the internet stays blocked outside the VPN. Please "
                     "try again, or connect to a server.");
}

void ConnectionController::onKillSwitchTurnedOff() {
    // A connect from the hold goes on as a plain connect: there is no hold left to keep on screen.
    if (m_phase == ConnectionPhase::LeavingHold)
        setPhase(ConnectionPhase::Connecting);
    // The red state drops to Disconnected at once rather than waiting for a stage.
    if (m_vpnState == VpnStage::KillSwitchActive)
        setVpnState(VpnStage::Disconnected);
}

void ConnectionController::onStage(VpnStage stage) {
    // While held, only Connected gets through; every other stage is logged and dropped.
    if (holdConnectedUi() && stage != VpnStage::Connected) {
        logEvent("VPN", QStringLiteral("(hold-connected) suppressing \"%1\"").arg(stageText(stage)));
        return;
    }
    if (m_phase == ConnectionPhase::Stopping) {
        // The user asked for the tunnel to go down: a change still bringing it up again (or the connect being
        // cancelled) must not look as if the tap had done the opposite. The stop's end settles what shows.
        if (stageIsAny(stage,
                       {VpnStage::Prepare, VpnStage::Connecting, VpnStage::Authenticating, VpnStage::Connected})) {
            logEvent("VPN", QStringLiteral("(stopping) suppressing \"%1\"").arg(stageText(stage)));
            return;
        }
    }
    if (m_phase == ConnectionPhase::LeavingHold) {
        // Late stages of the hold itself; how the attempt ends is settled when the engine's start ends.
        if (!stageIsAny(stage,
                        {VpnStage::Connected, VpnStage::Connecting, VpnStage::Prepare, VpnStage::Authenticating})) {
            logEvent("VPN", QStringLiteral("(leaving KS hold) suppressing \"%1\"").arg(stageText(stage)));
            return;
        }
    } else if (m_vpnState == VpnStage::KillSwitchActive && m_phase != ConnectionPhase::Switching) {
        // The red kill-switch state stays until a connection is really up or being made from it.
        if (stageIsAny(stage, {VpnStage::Connecting, VpnStage::Prepare, VpnStage::Disconnected})) {
            logEvent("VPN", QStringLiteral("(kill-switch hold) suppressing \"%1\"").arg(stageText(stage)));
            return;
        }
    }
    applyStage(stage);
}

void ConnectionController::applyStage(VpnStage stage) {
    // These are read before setVpnState and beginAttempt change the phase, so the timer choice
    // below sees the state before this stage.
    const bool wasRotating = m_phase == ConnectionPhase::Rotating;
    const bool wasSwitching = isSwitchingServer();
    const bool wasHeld = holdConnectedUi();

    setVpnState(stage);
    // Disconnected clears the duration but leaves the phase alone; a phase change is left to other
    // code.
    if (stage == VpnStage::Disconnected) {
        m_connectionStartTime.reset();
        emit durationDisplayStopped();
        return;
    }
    if (stage != VpnStage::Connected)
        return;

    switch (m_phase) {
    case ConnectionPhase::Connecting:
    case ConnectionPhase::LeavingHold:
        // Hop 1 of a chain is up: the chain moves on, showing one continuous connection.
        beginAttempt(m_multiHopActive ? ConnectionPhase::ChainHopping : ConnectionPhase::Idle);
        break;
    case ConnectionPhase::Switching:
    case ConnectionPhase::Rotating:
        beginAttempt(ConnectionPhase::Idle);
        break;
    default:
        break;
    }

    // Without a start time, one is stamped. After a switch, rotation or hold the running timer is
    // kept. Otherwise it restarts unless rotation is on.
    if (!m_connectionStartTime) {
        connectedTime();
    } else if (wasRotating || wasSwitching || wasHeld) {
        logEvent("VPN", QStringLiteral("Keeping connection timer (switch/rotate/multihop)"));
    } else if (!m_preferences.readBool(PrefKey::rotatingVpn)) {
        connectedTime();
    }
    emit durationDisplayStarted();
}

// Runs from vpnStateChanged, which start connects; between close and start it never runs.
void ConnectionController::onStateChanged(VpnStage state) {
    if (state == VpnStage::Connected) {
        m_ui->dropWaitingMessage();
        _endSkipPinForVpnConnect();
        if (!m_connectionStartTime && !isRotating())
            connectedTime();
        // Inside a running chain each hop would reach Connected, so the connect is reported only
        // outside one.
        if (!multiHopRunning()) {
            m_connectReported = true;
            startDetached("Analytics", reportAnalyticsConnect());
        }
        // The rotation timer starts only for a single-hop connection with rotation enabled, and
        // never twice.
        if (m_preferences.readBool(PrefKey::rotatingVpn) && !m_multiHopActive && !multiHopRunning() && !isRotating() &&
            !rotationTimerActive())
            _startRotatingVpnTimer();
        return;
    }
    if (state == VpnStage::Denied) {
        // A denied connect ends our attempt, but a switch or a running chain keeps its multi-hop
        // state.
        if (m_phase == ConnectionPhase::Connecting || m_phase == ConnectionPhase::LeavingHold)
            setPhase(ConnectionPhase::Idle);
        _endSkipPinForVpnConnect();
        if (!isRotating())
            _stopRotatingVpnTimer();
        if (!isSwitchingServer() && !multiHopRunning())
            _resetMultiHop();
        m_connectReported = false;
        // This path reports a disconnect whether or not a connect was reported.
        startDetached("Analytics", reportAnalyticsDisconnect());
        return;
    }
    // A "disconnected" during a connect is the engine clearing what was there before its fresh start.
    const bool connectionEnded =
        (state == VpnStage::Disconnected && m_phase != ConnectionPhase::Connecting && !leavingKillSwitchHold() &&
         !isSwitchingServer() && !holdConnectedUi()) ||
        (state == VpnStage::KillSwitchActive && !leavingKillSwitchHold() && m_phase != ConnectionPhase::Switching);
    if (!connectionEnded)
        return;
    if (m_phase == ConnectionPhase::Connecting)
        setPhase(ConnectionPhase::Idle);
    if (state == VpnStage::KillSwitchActive)
        _endSkipPinForVpnConnect();
    if (!isRotating())
        _stopRotatingVpnTimer();
    // A running chain handles its own hop changes, so the multi-hop reset and the disconnect
    // report are skipped.
    if (multiHopRunning())
        return;
    _resetMultiHop();
    // Clearing the flag first means each reported connect gets exactly one disconnect report on
    // this path.
    if (m_connectReported) {
        m_connectReported = false;
        startDetached("Analytics", reportAnalyticsDisconnect());
    }
}

// The local time feeds the duration display. The epoch milliseconds are what updateVpnState reads
// back after a restart.
void ConnectionController::connectedTime() {
    m_connectionStartTime = m_clock.now();
    m_preferences.write(PrefKey::vpnConnectedStartTime, QJsonValue(m_clock.epochMs()));
}
