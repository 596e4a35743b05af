// The connect button, the seamless switch, the skip-PIN window and the public IP text.

#include "controller/connection/connection_controller.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "service/apis.h"
#include "service/engine/vpn_engine.h"
#include "service/vpn_stage.h"
#include "service/wireguard/config_builder.h"
#include "core/detached_task.h"
#include "core/log.h"
#include "core/time_limit.h"

#include <exception>

namespace {
// The error is rethrown to read it: a std::exception gives its what() text, read as UTF-8, and
// anything else gives "unknown error".
QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
} // namespace

QString ConnectionController::noConfigurationMessage() {
    return tr("This server has no WireGuard configuration. Please select another server.");
}

// A server without a configuration gives a config holding the empty text; connectToVpn passes
// every config through isUsable before any connect.
VpnConfig ConnectionController::_vpnConfigForServer(const Server& server) {
    return VpnConfig{server.wireguardConfiguration.value_or(QString())};
}

void ConnectionController::showSnackBar(const QString& title, const QString& message, Millis duration) {
    m_ui->showSnackBar(title, message, duration);
}

// The bar is shown and connectFailed is emitted, so listeners learn of the failure as well as the
// user.
void ConnectionController::showConnectFailure(const QString& title, const QString& message, Millis duration) {
    showSnackBar(title, message, duration);
    emit connectFailed(title, message);
}

QCoro::Task<> ConnectionController::onTryConnect() {
    co_await connectToVpn();
}

// The gates run in order: consent, a selected server, then a usable configuration. A gate that
// fails ends the tap with the phase and stage unchanged.
QCoro::Task<> ConnectionController::connectToVpn() {
    QPointer<ConnectionController> self(this);
    const bool agreed = co_await m_ui->ensureConsent();
    // The controller may be destroyed while the consent prompt is open, so it is checked before
    // anything is read.
    if (!self || !agreed)
        co_return;
    if (!m_selectedServer) {
        showSnackBar(tr("Info"), tr("Select a Location by clicking 'Change Location'"));
        co_return;
    }
    if (!WgConfigBuilder::isUsable(_vpnConfigForServer(*m_selectedServer))) {
        showSnackBar(tr("Info"), noConfigurationMessage());
        co_return;
    }
    switch (tapEffect()) {
    case TapEffect::Connect:
        // Tapping in the kill-switch hold is a connect that leaves the hold.
        co_await startConnect(m_vpnState == VpnStage::KillSwitchActive);
        break;
    case TapEffect::Disconnect:
        co_await disconnectTap();
        break;
    case TapEffect::Cancel:
        co_await cancelTap(m_vpnState);
        break;
    case TapEffect::Busy:
        explainBusyTap();
        break;
    }
}

// Example: Connected while the phase is Stopping gives Busy. Connecting with a connect of ours in
// flight gives Busy, and without one gives Cancel.
TapEffect ConnectionController::tapEffect() const {
    if (m_vpnState == VpnStage::Disconnected || m_vpnState == VpnStage::Denied ||
        m_vpnState == VpnStage::KillSwitchActive)
        return connectInFlight() ? TapEffect::Busy : TapEffect::Connect;
    if (m_vpnState == VpnStage::Connected)
        return m_phase == ConnectionPhase::Stopping ? TapEffect::Busy : TapEffect::Disconnect;
    // A connect of ours is left to end by itself: the engine reports how, and the in-flight check is the backstop.
    if ((m_vpnState == VpnStage::Connecting || m_vpnState == VpnStage::Prepare) && !connectInFlight())
        return TapEffect::Cancel;
    // "authenticating": the system asks the user for permission, and their answer ends the connect either way.
    return TapEffect::Busy;
}

void ConnectionController::explainBusyTap() {
    // Authenticating is checked first, so its permission text wins even while a connect is in
    // flight.
    if (m_vpnState == VpnStage::Authenticating) {
        logEvent("VPN", QStringLiteral("Tap while waiting for the permission prompt — nothing to do"));
        showSnackBar(tr("Connecting"), tr("Waiting for your permission to set up the VPN. Answer the system's "
                                          "prompt to go on; declining it cancels the connection."));
    } else if (m_phase == ConnectionPhase::Stopping) {
        logEvent("VPN", QStringLiteral("Disconnect in progress — ignoring tap"));
        showSnackBar(tr("Disconnecting"), tr("The VPN is already disconnecting. One moment, please."));
    } else if (connectInFlight()) {
        logEvent("VPN", m_vpnState == VpnStage::Connecting || m_vpnState == VpnStage::Prepare
                            ? QStringLiteral("Connect in progress — ignoring extra tap")
                            : QStringLiteral("Connect already in progress — ignoring tap"));
        showSnackBar(tr("Connecting"), tr("The VPN is already connecting. One moment, please."));
    } else {
        logEvent("VPN", QStringLiteral("Tap in state %1 — nothing to do").arg(stageText(m_vpnState)));
        showSnackBar(tr("Please wait"), tr("The VPN is busy. One moment, please."));
    }
}

QCoro::Task<> ConnectionController::disconnectTap() {
    QPointer<ConnectionController> self(this);
    // Every beginAttempt raises m_attempt. The copy saved next lets the code after the await tell
    // whether another tap started in the meantime.
    beginAttempt(ConnectionPhase::Stopping);
    const quint64 attempt = m_attempt;
    const bool killSwitch = killSwitchOn();
    _resetMultiHop();
    // With the kill switch on, the hold is shown at once, before the engine has stopped.
    if (killSwitch)
        setVpnState(VpnStage::KillSwitchActive);
    try {
        // An engine error is only logged; the stage below is set just as on success.
        co_await runEngineOperation(engine().stopVpn(killSwitch));
    } catch (const std::exception& error) {
        logEvent("VPN", QStringLiteral("stopVpn failed: %1").arg(QString::fromUtf8(error.what())));
    }
    if (!self || attempt != m_attempt)
        co_return; // a newer tap took over
    beginAttempt(ConnectionPhase::Idle);
    setVpnState(killSwitch ? VpnStage::KillSwitchActive : VpnStage::Disconnected);
    resyncWithEngine();
}

// Unlike a disconnect, a cancel also closes the skip-PIN window and sends the disconnect analytics
// without waiting for them.
QCoro::Task<> ConnectionController::cancelTap(VpnStage state) {
    QPointer<ConnectionController> self(this);
    logEvent("VPN", QStringLiteral("Cancelling in-progress connection (state=%1)").arg(stageText(state)));
    beginAttempt(ConnectionPhase::Stopping);
    const quint64 attempt = m_attempt;
    // A cancel is a disconnect before the tunnel was up: with the kill switch on, traffic stays blocked.
    const bool killSwitch = killSwitchOn();
    _resetMultiHop();
    _endSkipPinForVpnConnect();
    m_connectReported = false;
    startDetached("Analytics", reportAnalyticsDisconnect());
    try {
        co_await runEngineOperation(engine().stopVpn(killSwitch));
    } catch (const std::exception& error) {
        logEvent("VPN", QStringLiteral("stopVpn failed: %1").arg(QString::fromUtf8(error.what())));
    }
    if (!self || attempt != m_attempt)
        co_return;
    beginAttempt(ConnectionPhase::Idle);
    setVpnState(killSwitch ? VpnStage::KillSwitchActive : VpnStage::Disconnected);
    resyncWithEngine();
}

// After inFlightCheck, the lock is released only if the same attempt is still Connecting and the
// stage has reached neither Connected nor Connecting. A newer attempt, or the LeavingHold phase,
// makes the check do nothing.
void ConnectionController::scheduleInFlightCheck() {
    const quint64 attempt = m_attempt;
    m_clock.singleShot(inFlightCheck, this, [this, attempt] {
        if (attempt == m_attempt && m_phase == ConnectionPhase::Connecting && m_vpnState != VpnStage::Connected &&
            m_vpnState != VpnStage::Connecting) {
            logEvent("VPN", QStringLiteral("Connect in-flight timeout — releasing lock"));
            setPhase(ConnectionPhase::Idle);
        }
    });
}

QCoro::Task<> ConnectionController::startConnect(bool fromHold) {
    QPointer<ConnectionController> self(this);
    // A second tap that arrives here while a connect holds the lock only gets the busy message.
    if (connectInFlight()) {
        explainBusyTap();
        co_return;
    }
    // The phase is the lock from here; the screens change only once the connect is sure to go ahead.
    beginAttempt(fromHold ? ConnectionPhase::LeavingHold : ConnectionPhase::Connecting);
    // Each later await compares against this number, so a tap that starts a newer attempt makes
    // this connect stop quietly.
    const quint64 attempt = m_attempt;
    VpnConfig config = _vpnConfigForServer(*m_selectedServer);
    const bool killSwitch = killSwitchOn();

    bool chainRuns = false;
    if (multiHopOn()) {
        // The server list is fetched only when it is empty, and the attempt is checked again after
        // that await.
        if (m_servers.empty()) {
            co_await getServers();
            if (!self || attempt != m_attempt)
                co_return;
        }
        const std::optional<Server> hopOne = _prepareMultiHopChain();
        if (!hopOne) {
            // Refused before anything changed: the hold (or the disconnect) stays as it was.
            beginAttempt(ConnectionPhase::Idle);
            co_return;
        }
        setSelectedServer(*hopOne);
        storeSelectedServer(*hopOne);
        config = _vpnConfigForServer(*hopOne);
        // The chain runner starts only for two or more hops; a single hop is a plain connect to
        // that server.
        chainRuns = m_multiHopChain.size() > 1;
        QStringList countries;
        for (const Server& hop : m_multiHopChain)
            countries << hop.vpnCountry.value_or(QString());
        logEvent("MultiHop", QStringLiteral("Starting chain %1").arg(countries.join(QStringLiteral(" → "))));
    } else {
        _resetMultiHop();
    }
    // Leaving the hold shows Connecting at once, because otherwise the stage would stay
    // KillSwitchActive until the engine reports.
    if (fromHold)
        setVpnState(VpnStage::Connecting);
    scheduleInFlightCheck();
    // The skip-PIN window opens only once the connect is sure to go ahead.
    _beginSkipPinForVpnConnect();

    std::exception_ptr failure;
    try {
        startDetached("Analytics", reportAnalyticsConnect());
        if (chainRuns) {
            logEvent("MultiHop", QStringLiteral("Launching chain runner (hop1 starting)…"));
            startDetached("MultiHop", _runMultiHopChain());
        }
        // A start from the hold gets its own time limit.
        const Millis limit = fromHold ? startLimitFromHold : startLimit;
        const bool ended = co_await runEngineOperation(engine().startVpn(config, killSwitch), limit);
        // Running out of time is not treated as a failure: the engine may still report the tunnel,
        // and the in-flight check stays the backstop.
        if (!ended)
            logEvent("VPN", QStringLiteral("startVpn timed out (tunnel may still be starting)"));
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleanup runs only for this attempt's own exception; success, a destroyed controller, or a
    // newer attempt leave everything as it is.
    if (!failure || !self || attempt != m_attempt)
        co_return;
    const QString error = describe(failure);
    logEvent("VPN", QStringLiteral("startVpn failed: %1").arg(error));
    beginAttempt(ConnectionPhase::Idle);
    _endSkipPinForVpnConnect();
    _resetMultiHop();
    // A kill-switch hold is kept rather than replaced by Disconnected.
    if (m_vpnState != VpnStage::KillSwitchActive)
        setVpnState(VpnStage::Disconnected);
    // The reason shown is the engine's text, from describe().
    showConnectFailure(tr("Connection failed"), tr("Could not start the VPN tunnel. %1").arg(error), Millis(5000));
}

QCoro::Task<> ConnectionController::_switchServer() {
    co_await switchTo(false);
}

// A rotation is a switch the app starts itself: it is not replayed after a debounce, and it does
// not reset a running chain.
QCoro::Task<> ConnectionController::switchTo(bool rotation) {
    if (!m_selectedServer)
        co_return;
    const qint64 now = m_clock.elapsedMs();
    // Example: with a debounce of D ms, a pick D/2 ms after the last switch is held back, and,
    // unless it is a rotation, switched to D/2 ms later.
    if (m_lastSwitchAtMs && now - *m_lastSwitchAtMs < switchDebounce.count()) {
        logEvent("VPN", QStringLiteral("Switch debounced — too fast"));
        // The last pick still wins: it is switched to once the debounce time is over.
        if (!rotation)
            scheduleTrailingSwitch();
        co_return;
    }
    // Only a switch that goes ahead moves the debounce window; held-back picks do not extend it.
    m_lastSwitchAtMs = now;
    if (m_vpnState == VpnStage::KillSwitchActive) {
        // No tunnel to switch: leaving the hold is a connect.
        co_await startConnect(true);
        co_return;
    }
    if (!rotation && multiHopRunning())
        _resetMultiHop(); // the user's pick replaces the chain
    // A tunnel that is up and idle gets a switch with its own timeout check; otherwise the pick is
    // folded into the connect that is under way.
    if (m_vpnState == VpnStage::Connected && !connectInFlight()) {
        beginAttempt(rotation ? ConnectionPhase::Rotating : ConnectionPhase::Switching);
        scheduleSwitchCheck();
    } else {
        // Nothing is up yet: the connect goes on towards the new server, shown as the connect it is.
        if (!connectInFlight())
            _beginSkipPinForVpnConnect();
        // A connect that is leaving the hold keeps that phase.
        beginAttempt(m_phase == ConnectionPhase::LeavingHold ? ConnectionPhase::LeavingHold
                                                             : ConnectionPhase::Connecting);
        scheduleInFlightCheck();
    }
    const VpnConfig config = _vpnConfigForServer(*m_selectedServer);
    try {
        startDetached("Analytics", reportAnalyticsConnect());
        const bool killSwitch = killSwitchOn();
        // A failure is only logged here; the check scheduled above is what later clears a
        // Connecting, Switching or Rotating phase.
        co_await runEngineOperation(engine().startVpn(config, killSwitch));
    } catch (const std::exception& error) {
        logEvent("VPN", QStringLiteral("Switch failed: %1").arg(QString::fromUtf8(error.what())));
    }
}

// At most one trailing switch waits at a time. Because it reads m_selectedServer when it fires, it
// also covers any picks made during the wait.
void ConnectionController::scheduleTrailingSwitch() {
    if (m_trailingSwitchPending)
        return;
    m_trailingSwitchPending = true;
    // The wait is what is left of the debounce window. Example: last switch at 1000 ms, debounce
    // 500 ms, now 1200 ms gives 300 ms.
    const Millis wait(*m_lastSwitchAtMs + switchDebounce.count() - m_clock.elapsedMs());
    m_clock.singleShot(wait, this, [this] {
        m_trailingSwitchPending = false;
        // Only while there is still something to move: a disconnect meanwhile ends the matter.
        if (m_vpnState == VpnStage::Connected || connectInFlight() || isSwitchingServer())
            startDetached("VPN", _switchServer());
    });
}

void ConnectionController::scheduleSwitchCheck() {
    const quint64 attempt = m_attempt;
    // An attempt in the ChainHopping phase gets its own time limit, multiHopSwitchCheck, instead
    // of switchCheck.
    m_clock.singleShot(m_phase == ConnectionPhase::ChainHopping ? multiHopSwitchCheck : switchCheck, this,
                       [this, attempt] {
                           if (attempt != m_attempt)
                               return;
                           if (m_phase == ConnectionPhase::Switching) {
                               logEvent("VPN", QStringLiteral("Switch timeout — clearing isSwitchingServer"));
                               setPhase(ConnectionPhase::Idle);
                           } else if (m_phase == ConnectionPhase::Rotating) {
                               // A rotation whose switch never reached "connected" would otherwise hold the
                               // connected look and stop further rotations for good.
                               logEvent("VPN", QStringLiteral("Switch timeout — clearing isSwitchingServer"));
                               logEvent("RotatingVPN", QStringLiteral("Switch timeout — clearing isRotating"));
                               setPhase(ConnectionPhase::Idle);
                           }
                       });
}

void ConnectionController::_beginSkipPinForVpnConnect() {
    m_skipPinActive = true;
    // Each begin gets a new generation, so the timeout of an earlier window finds a different
    // number and does nothing.
    const int generation = ++m_skipPinGeneration;
    m_preferences.write(PrefKey::skipPinCheck, true);
    m_skipPinTimer = m_clock.createTimer();
    m_skipPinTimer->setSingleShot(true);
    connect(m_skipPinTimer.get(), &ClockTimer::timeout, this, [this, generation] {
        if (m_skipPinGeneration == generation)
            _endSkipPinForVpnConnect();
    });
    m_skipPinTimer->start(skipPinWindow);
}

void ConnectionController::_endSkipPinForVpnConnect() {
    if (!m_skipPinActive)
        return;
    m_skipPinActive = false;
    // The generation is saved so the delayed clear can tell whether a new window opened during the
    // linger.
    const int generation = m_skipPinGeneration;
    cancelTimer(m_skipPinTimer); // may be the timer whose timeout runs this
    // A window opened again within the linger keeps the key set.
    m_clock.singleShot(skipPinLinger, this, [this, generation] {
        if (m_skipPinGeneration == generation && !m_skipPinActive)
            m_preferences.write(PrefKey::skipPinCheck, false);
    });
}

// The lookup address is the one this controller was given; the text comes back as the API helper
// returns it.
QCoro::Task<QString> ConnectionController::getIPText() {
    co_return co_await APIs::getPublicIpAddress(m_ipLookupUrl);
}
