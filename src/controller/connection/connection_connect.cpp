// The connect button, the seamless switch, the skip-PIN window and the public IP text.

#include "controller/connection/connection_controller.h"

#include "controller/pref_keys.h"
#include "controller/preference_store.h"
#include "service/apis.h"
#include "service/unified_vpn_engine.h"
#include "service/vpn_stage.h"
#include "utils/detached_task.h"
#include "utils/log.h"
#include "utils/signal_latch.h"
#include "utils/time_limit.h"

#include <exception>

namespace {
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

VpnConfig ConnectionController::_vpnConfigForServer(const Server& server) {
    return VpnConfig{server.wireguardConfiguration.value_or(QString())};
}

void ConnectionController::showSnackBar(const QString& title, const QString& message, Millis duration) {
    m_ui->showSnackBar(title, message, duration);
}

QCoro::Task<> ConnectionController::onTryConnect() {
    co_await connectToVpn();
}

QCoro::Task<> ConnectionController::connectToVpn() {
    QPointer<ConnectionController> self(this);
    const bool agreed = co_await m_ui->ensureConsent();
    if (!self || !agreed)
        co_return;
    if (!m_selectedServer) {
        showSnackBar(QStringLiteral("Info"), QStringLiteral("Select a Location by clicking 'Change Location'"));
        co_return;
    }
    if (m_selectedServer->wireguardConfiguration.value_or(QString()).isEmpty()) {
        showSnackBar(QStringLiteral("Info"),
                     QStringLiteral("This server has no WireGuard configuration. Please select another server."));
        co_return;
    }
    const bool fromHold = m_vpnState == VpnStage::killSwitchActive;
    if (fromHold) {
        m_leavingKillSwitchHold = true;
        setVpnState(VpnStage::connecting);
    }
    if (m_vpnState == VpnStage::disconnected || m_vpnState == VpnStage::denied || fromHold) {
        co_await startConnect(fromHold);
        co_return;
    }
    if (m_vpnState == VpnStage::connected) {
        co_await disconnectTap();
        co_return;
    }
    static const QStringList starting = {VpnStage::connecting, VpnStage::prepare, VpnStage::reconnect,
                                         VpnStage::reasserting, VpnStage::waitConnection};
    if (!starting.contains(m_vpnState))
        co_return; // "authenticating", "disconnecting", ...: the tap does nothing
    if (m_connectInFlight || m_leavingKillSwitchHold) {
        logEvent("VPN", QStringLiteral("Connect in progress — ignoring extra tap"));
        co_return;
    }
    co_await cancelTap(m_vpnState);
}

QCoro::Task<> ConnectionController::disconnectTap() {
    QPointer<ConnectionController> self(this);
    m_connectInFlight = false;
    const bool killSwitch = m_preferences.readBool(PrefKey::killSwitch);
    _resetMultiHop();
    if (killSwitch)
        setVpnState(VpnStage::killSwitchActive);
    try {
        co_await UnifiedVpnEngine::stopVpn(killSwitch);
    } catch (const std::exception& error) {
        logEvent("VPN", QStringLiteral("stopVpn failed: %1").arg(QString::fromUtf8(error.what())));
    }
    if (!self)
        co_return;
    setVpnState(killSwitch ? VpnStage::killSwitchActive : VpnStage::disconnected);
}

QCoro::Task<> ConnectionController::cancelTap(QString state) {
    QPointer<ConnectionController> self(this);
    logEvent("VPN", QStringLiteral("Cancelling in-progress connection (state=%1)").arg(state));
    m_connectInFlight = false;
    m_leavingKillSwitchHold = false;
    _resetMultiHop();
    _endSkipPinForVpnConnect();
    m_connectReported = false;
    startDetached("Analytics", reportAnalyticsDisconnect());
    try {
        co_await UnifiedVpnEngine::stopVpn(false);
    } catch (const std::exception& error) {
        logEvent("VPN", QStringLiteral("stopVpn failed: %1").arg(QString::fromUtf8(error.what())));
    }
    if (self)
        setVpnState(VpnStage::disconnected);
}

void ConnectionController::scheduleInFlightCheck() {
    m_clock.singleShot(inFlightCheck, this, [this] {
        if (m_connectInFlight && !m_leavingKillSwitchHold && m_vpnState != VpnStage::connected &&
            m_vpnState != VpnStage::connecting) {
            logEvent("VPN", QStringLiteral("Connect in-flight timeout — releasing lock"));
            m_connectInFlight = false;
        }
    });
}

QCoro::Task<> ConnectionController::startConnect(bool fromHold) {
    QPointer<ConnectionController> self(this);
    if (m_connectInFlight) {
        logEvent("VPN", QStringLiteral("Connect already in progress — ignoring tap"));
        co_return;
    }
    m_connectInFlight = true;
    scheduleInFlightCheck();
    _beginSkipPinForVpnConnect();
    VpnConfig config = _vpnConfigForServer(*m_selectedServer);
    const bool killSwitch = m_preferences.readBool(PrefKey::killSwitch);

    bool chainRuns = false;
    if (multiHopOn()) {
        if (m_servers.empty()) {
            co_await getServers();
            if (!self)
                co_return;
        }
        const std::optional<Server> hopOne = _prepareMultiHopChain();
        if (!hopOne) {
            m_connectInFlight = false;
            m_leavingKillSwitchHold = false;
            _endSkipPinForVpnConnect();
            co_return;
        }
        setSelectedServer(*hopOne);
        storeSelectedServer(*hopOne);
        config = _vpnConfigForServer(*hopOne);
        chainRuns = m_multiHopChain.size() > 1;
        QStringList countries;
        for (const Server& hop : m_multiHopChain)
            countries << hop.vpnCountry.value_or(QString());
        logEvent("MultiHop", QStringLiteral("Starting chain %1").arg(countries.join(QStringLiteral(" → "))));
    } else {
        _resetMultiHop();
    }

    std::exception_ptr failure;
    try {
        startDetached("Analytics", reportAnalyticsConnect());
        if (chainRuns) {
            m_hopConnectedSignal = std::make_shared<SignalLatch>();
            logEvent("MultiHop", QStringLiteral("Launching chain runner (hop1 starting)…"));
            startDetached("MultiHop", _runMultiHopChain());
        }
        const Millis limit = fromHold ? startLimitFromHold : startLimit;
        const bool ended = co_await finishesWithin(m_clock, UnifiedVpnEngine::startVpn(config, killSwitch), limit);
        if (!ended)
            logEvent("VPN", QStringLiteral("startVpn timed out (tunnel may still be starting)"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    const QString error = describe(failure);
    logEvent("VPN", QStringLiteral("startVpn failed: %1").arg(error));
    m_connectInFlight = false;
    m_leavingKillSwitchHold = false;
    _endSkipPinForVpnConnect();
    _resetMultiHop();
    if (m_vpnState != VpnStage::killSwitchActive)
        setVpnState(VpnStage::disconnected);
    showSnackBar(QStringLiteral("Connection failed"), QStringLiteral("Could not start the VPN tunnel. %1").arg(error),
                 Millis(5000));
}

QCoro::Task<> ConnectionController::_switchServer() {
    if (!m_selectedServer)
        co_return;
    const qint64 now = m_clock.elapsedMs();
    if (m_lastSwitchAtMs && now - *m_lastSwitchAtMs < switchDebounce.count()) {
        logEvent("VPN", QStringLiteral("Switch debounced — too fast"));
        co_return;
    }
    m_lastSwitchAtMs = now;
    if (m_vpnState == VpnStage::killSwitchActive) {
        m_leavingKillSwitchHold = true;
        setVpnState(VpnStage::connecting);
    }
    m_isSwitchingServer = true;
    scheduleSwitchCheck();
    const VpnConfig config = _vpnConfigForServer(*m_selectedServer);
    try {
        startDetached("Analytics", reportAnalyticsConnect());
        const bool killSwitch = m_preferences.readBool(PrefKey::killSwitch);
        co_await UnifiedVpnEngine::switchServer(config, killSwitch);
    } catch (const std::exception& error) {
        logEvent("VPN", QStringLiteral("Switch failed: %1").arg(QString::fromUtf8(error.what())));
    }
}

void ConnectionController::scheduleSwitchCheck() {
    m_clock.singleShot(m_multiHopRunning ? multiHopSwitchCheck : switchCheck, this, [this] {
        if (m_isSwitchingServer && !m_multiHopRunning) {
            logEvent("VPN", QStringLiteral("Switch timeout — clearing isSwitchingServer"));
            m_isSwitchingServer = false;
        }
        // A rotation whose switch never reached "connected" would otherwise hold the connected look and stop
        // further rotations for good.
        if (m_isRotating) {
            logEvent("RotatingVPN", QStringLiteral("Switch timeout — clearing isRotating"));
            m_isRotating = false;
        }
    });
}

void ConnectionController::_beginSkipPinForVpnConnect() {
    m_skipPinActive = true;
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
    const int generation = m_skipPinGeneration;
    if (m_skipPinTimer) {
        m_skipPinTimer->stop();
        m_skipPinTimer.release()->deleteLater(); // may be the timer whose timeout runs this
    }
    // A window opened again within the linger keeps the key set.
    m_clock.singleShot(skipPinLinger, this, [this, generation] {
        if (m_skipPinGeneration == generation && !m_skipPinActive)
            m_preferences.write(PrefKey::skipPinCheck, false);
    });
}

QCoro::Task<QString> ConnectionController::getIPText() {
    co_return co_await APIs::getPublicIpAddress(m_ipLookupUrl);
}
