// The multi-hop chain: hop 1 comes up through a plain connect, then the running tunnel is switched seamlessly to
// each further hop in turn. Only one tunnel is up at a time; the screens show one continuous connection.

#include "controller/connection/connection_controller.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "service/engine/vpn_engine.h"
#include "service/vpn_stage.h"
#include "core/detached_task.h"
#include "core/log.h"
#include "core/signal_latch.h"
#include "core/time_limit.h"

#include <QJsonArray>

#include <exception>

namespace {
constexpr Millis chainWaitLimit{60000};
constexpr Millis pollInterval{300};
constexpr Millis pollStageLimit{2000};
constexpr qint64 pollLogEveryMs = 3000;
constexpr Millis hopSwitchLimit{20000};
constexpr qint64 reconnectSettleMs = 700;
constexpr Millis afterHopOne{2000};
constexpr Millis betweenHops{1000};
constexpr qint64 holdAfterChainMs = 3000;

QString multiHopTitle() {
    return ConnectionController::tr("Multi-Hop");
}

QString countryOf(const Server& server) {
    return server.vpnCountry.value_or(QString());
}

QString chainText(const std::vector<Server>& chain) {
    QStringList countries;
    for (const Server& hop : chain)
        countries << countryOf(hop);
    return countries.join(QStringLiteral(" → "));
}

/// The engine's stage as a task, so that the chain's poll keeps its time limit around the read.
QCoro::Task<QString> currentEngineStage() {
    co_return VpnEngine::instance().stage();
}
} // namespace

bool ConnectionController::multiHopOn() const {
    return m_preferences.readBool(PrefKey::multiHop);
}

std::vector<qint64> ConnectionController::_parseMultiHopIds(const QJsonValue& value) {
    std::vector<qint64> ids;
    if (!value.isArray())
        return ids;
    for (const QJsonValue& element : value.toArray()) {
        std::optional<qint64> id;
        if (element.isDouble() && element.toDouble() == static_cast<double>(element.toInteger())) {
            id = element.toInteger();
        } else {
            bool ok = false;
            const QString text = element.isString() ? element.toString() : element.toVariant().toString();
            const qint64 parsed = text.toLongLong(&ok, 10);
            if (ok)
                id = parsed;
        }
        if (id && *id > 0)
            ids.push_back(*id);
    }
    return ids;
}

std::optional<Server> ConnectionController::_prepareMultiHopChain() {
    const std::vector<qint64> ids =
        _parseMultiHopIds(m_preferences.read(PrefKey::multiHopServers).value_or(QJsonValue()));
    if (ids.size() < 2) {
        showSnackBar(multiHopTitle(), tr("Select at least 2 servers in Settings → Multi-Hop."));
        return std::nullopt;
    }
    std::vector<Server> chain;
    for (qint64 id : ids) {
        std::optional<Server> server = _findServerById(id);
        if (!server) {
            showSnackBar(multiHopTitle(), tr("Hop server not found. Open Multi-Hop settings and re-select servers."));
            return std::nullopt;
        }
        if (server->wireguardConfiguration.value_or(QString()).isEmpty()) {
            showSnackBar(
                multiHopTitle(),
                tr("No VPN config for %1. Pick another server.").arg(server->vpnCountry.value_or(tr("a hop"))));
            return std::nullopt;
        }
        chain.push_back(std::move(*server));
    }
    m_multiHopChain = std::move(chain);
    m_multiHopActive = true;
    ++m_chainGeneration;
    return m_multiHopChain.front();
}

void ConnectionController::_resetMultiHop() {
    m_multiHopActive = false;
    ++m_chainGeneration;
    m_multiHopChain.clear();
    m_hopConnectedSignal.reset();
    m_holdConnectedUntilMs.reset();
}

void ConnectionController::writeConnectedIfNeeded() {
    if (m_vpnState != VpnStage::connected)
        setVpnState(VpnStage::connected);
}

bool ConnectionController::hopSignalCompleted() const {
    return m_hopConnectedSignal && m_hopConnectedSignal->isReleased();
}

QCoro::Task<> ConnectionController::_runMultiHopChain() {
    if (!m_multiHopActive || m_multiHopChain.size() < 2)
        co_return;
    QPointer<ConnectionController> self(this);
    const quint64 chain = m_chainGeneration;
    bool hopOneConnected = true;
    std::exception_ptr failure;
    try {
        co_await walkChain(chain, &hopOneConnected);
    } catch (...) {
        failure = std::current_exception();
    }
    // The end step is this chain's only while no newer chain or reset has taken over.
    if (self && m_chainGeneration == chain) {
        m_multiHopActive = false;
        m_hopConnectedSignal.reset();
        holdConnectedFor(holdAfterChainMs);
        // "connected" only for a tunnel that is up; otherwise the engine's stage shows once the hold is over.
        if (hopOneConnected && engine().stage() == VpnStage::connected)
            writeConnectedIfNeeded();
        if (m_phase == ConnectionPhase::ChainHopping)
            setPhase(ConnectionPhase::Idle);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ConnectionController::walkChain(quint64 chain, bool* hopOneConnected) {
    QPointer<ConnectionController> self(this);
    const std::vector<Server> hops = m_multiHopChain;
    logEvent("MultiHop", QStringLiteral("Chain %1").arg(chainText(hops)));
    logEvent("MultiHop", QStringLiteral("Waiting for hop 1 (%1)…").arg(countryOf(hops.front())));
    const bool connected = co_await _waitForVpnConnected(chain);
    if (!self || m_chainGeneration != chain)
        co_return;
    if (!connected) {
        logEvent("MultiHop", QStringLiteral("Hop 1 never connected — aborting chain"));
        _resetMultiHop();
        *hopOneConnected = false;
        co_return;
    }
    logEvent("MultiHop", QStringLiteral("Hop 1 connected (%1)").arg(countryOf(hops.front())));
    if (m_phase != ConnectionPhase::ChainHopping)
        beginAttempt(ConnectionPhase::ChainHopping);
    writeConnectedIfNeeded();
    co_await m_clock.sleep(afterHopOne);
    if (!self)
        co_return;

    const int hopCount = static_cast<int>(hops.size());
    for (int hop = 2; hop <= hopCount; ++hop) {
        if (!chainGoesOn(chain)) {
            logEvent("MultiHop", QStringLiteral("Cancelled before hop %1").arg(hop));
            co_return;
        }
        const Server& server = hops[static_cast<size_t>(hop - 1)];
        const bool reached = co_await _reconnectToHop(server, hop, hopCount, chain);
        if (!self || m_chainGeneration != chain)
            co_return;
        if (!reached) {
            showSnackBar(multiHopTitle(), tr("Could not reach %1. Staying on previous hop.").arg(countryOf(server)));
            break;
        }
        if (hop < hopCount) {
            co_await m_clock.sleep(betweenHops);
            if (!self)
                co_return;
        }
    }
    logEvent("MultiHop", QStringLiteral("Chain complete — exit via %1")
                             .arg(m_selectedServer ? countryOf(*m_selectedServer) : QString()));
    m_connectReported = true;
    startDetached("Analytics", reportAnalyticsConnect());
}

QCoro::Task<bool> ConnectionController::_waitForVpnConnected(quint64 chain) {
    QPointer<ConnectionController> self(this);
    if (!m_hopConnectedSignal)
        m_hopConnectedSignal = std::make_shared<SignalLatch>();
    const std::shared_ptr<SignalLatch> hopSignal = m_hopConnectedSignal;

    // Whichever answers first: the hop signal (true), the poll (its answer) or the 60-second limit (false).
    struct Race {
        SignalLatch answered;
        bool answer = false;
    };
    auto race = std::make_shared<Race>();
    QObject::connect(hopSignal.get(), &SignalLatch::released, &race->answered, [race] {
        if (!race->answered.isReleased()) {
            race->answer = true;
            race->answered.release();
        }
    });
    if (hopSignal->isReleased()) {
        race->answer = true;
        race->answered.release();
    }
    auto poll = [](QCoro::Task<bool> polling, std::shared_ptr<Race> shared) -> QCoro::Task<> {
        const bool answer = co_await std::move(polling);
        if (!shared->answered.isReleased()) {
            shared->answer = answer;
            shared->answered.release();
        }
    };
    if (!race->answered.isReleased())
        startDetached("MultiHop", poll(_pollUntilNativeConnected(chain), race));
    if (!race->answered.isReleased()) {
        std::unique_ptr<ClockTimer> limit = m_clock.createTimer();
        limit->setSingleShot(true);
        QObject::connect(limit.get(), &ClockTimer::timeout, &race->answered, &SignalLatch::release);
        limit->start(chainWaitLimit);
        co_await race->answered.wait();
    }
    if (!self)
        co_return false;
    if (!race->answer)
        logEvent("MultiHop", QStringLiteral("Timed out waiting for hop 1 connected"));
    const bool result = race->answer || m_vpnState == VpnStage::connected;
    if (m_chainGeneration == chain)
        m_hopConnectedSignal.reset();
    co_return result;
}

QCoro::Task<bool> ConnectionController::_reconnectToHop(Server server, int hop, int hopCount, quint64 chain) {
    QPointer<ConnectionController> self(this);
    const QString country = countryOf(server);
    logEvent("MultiHop", QStringLiteral("Hop %1/%2 → %3 (seamless switch)").arg(hop).arg(hopCount).arg(country));
    setSelectedServer(server);
    storeSelectedServer(server);
    writeConnectedIfNeeded();
    const bool killSwitch = m_preferences.readBool(PrefKey::killSwitch);
    const VpnConfig config = _vpnConfigForServer(server);
    if (!chainGoesOn(chain))
        co_return false;
    m_hopConnectedSignal = std::make_shared<SignalLatch>();
    const qint64 startedAt = m_clock.elapsedMs();

    auto switchHop = [](Clock& clock, VpnConfig hopConfig, bool hopKillSwitch) -> QCoro::Task<> {
        try {
            co_await finishesWithin(clock, engine().startVpn(hopConfig, hopKillSwitch), hopSwitchLimit);
        } catch (const std::exception& error) {
            logEvent("MultiHop", QStringLiteral("switchServer error: %1").arg(QString::fromUtf8(error.what())));
        }
    };
    startDetached("MultiHop", switchHop(m_clock, config, killSwitch));

    const bool ok = co_await _pollUntilNativeConnected(chain, true, startedAt + reconnectSettleMs);
    if (!self)
        co_return false;
    if (m_chainGeneration == chain)
        m_hopConnectedSignal.reset();
    logEvent("MultiHop", ok ? QStringLiteral("Hop %1 connected (%2)").arg(hop).arg(country)
                            : QStringLiteral("Hop %1 FAILED (%2)").arg(hop).arg(country));
    co_return ok;
}

QCoro::Task<bool> ConnectionController::_pollUntilNativeConnected(quint64 chain, bool requireReconnect,
                                                                  std::optional<qint64> reconnectNotBeforeMs) {
    QPointer<ConnectionController> self(this);
    const qint64 deadline = m_clock.elapsedMs() + chainWaitLimit.count();
    int polls = 0;
    std::optional<qint64> lastProgressLog;
    bool sawDrop = !requireReconnect;
    while (true) {
        if (m_clock.elapsedMs() >= deadline) {
            logEvent("MultiHop", QStringLiteral("Native poll timed out (ui=%1)").arg(m_vpnState));
            co_return false;
        }
        if (!chainGoesOn(chain))
            co_return false;
        const bool pastNotBefore = !reconnectNotBeforeMs || m_clock.elapsedMs() >= *reconnectNotBeforeMs;
        if (requireReconnect) {
            if (sawDrop && pastNotBefore && hopSignalCompleted()) {
                logEvent("MultiHop", QStringLiteral("Connected (fresh EventChannel after switch)"));
                writeConnectedIfNeeded();
                co_return true;
            }
        } else if (m_vpnState == VpnStage::connected || hopSignalCompleted()) {
            logEvent("MultiHop", QStringLiteral("Connected (vpnState/EventChannel)"));
            writeConnectedIfNeeded();
            signalVpnConnected();
            co_return true;
        }
        try {
            const QString stage =
                (co_await awaitWithin(m_clock, currentEngineStage(), pollStageLimit)).value_or(QString());
            if (!self)
                co_return false;
            ++polls;
            if (polls == 1 || !lastProgressLog || m_clock.elapsedMs() - *lastProgressLog >= pollLogEveryMs) {
                logEvent("MultiHop",
                         QStringLiteral("Waiting… stage=%1 ui=%2 drop=%3")
                             .arg(stage, m_vpnState, sawDrop ? QStringLiteral("true") : QStringLiteral("false")));
                lastProgressLog = m_clock.elapsedMs();
            }
            const QString normalized = stage.trimmed().toLower();
            if (requireReconnect) {
                if (!sawDrop && normalized != VpnStage::connected) {
                    logEvent("MultiHop", QStringLiteral("Tunnel drop observed (stage=%1)").arg(stage));
                    sawDrop = true;
                    continue;
                }
                if (pastNotBefore && sawDrop && normalized == VpnStage::connected) {
                    logEvent("MultiHop", QStringLiteral("Connected after switch (native stage=%1)").arg(stage));
                    setVpnState(VpnStage::connected);
                    signalVpnConnected();
                    co_return true;
                }
            } else if (normalized == VpnStage::connected) {
                logEvent("MultiHop", QStringLiteral("Connected (native stage=%1)").arg(stage));
                setVpnState(VpnStage::connected);
                signalVpnConnected();
                co_return true;
            }
        } catch (const std::exception& error) {
            logEvent("MultiHop", QStringLiteral("Poll error: %1").arg(QString::fromUtf8(error.what())));
        }
        co_await m_clock.sleep(pollInterval);
        if (!self)
            co_return false;
    }
}
