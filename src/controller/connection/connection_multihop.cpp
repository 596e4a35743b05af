// The multi-hop chain as the screens see it: hop 1 comes up through a plain connect, then the engine's HopChain
// switches the running tunnel to each further hop while the screens show one continuous connection.

#include "controller/connection/connection_controller.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "service/engine/hop_chain.h"
#include "service/engine/vpn_engine.h"
#include "service/vpn_stage.h"
#include "core/detached_task.h"
#include "core/log.h"

#include <QJsonArray>

namespace {
// After a chain finishes, the screens keep showing "connected" for this long before they follow
// the engine's stage again.
constexpr qint64 holdAfterChainMs = 3000;

QString multiHopTitle() {
    return ConnectionController::tr("Multi-Hop");
}

// Empty text when the server names no VPN country.
QString countryOf(const Server& server) {
    return server.vpnCountry.value_or(QString());
}

} // namespace

bool ConnectionController::multiHopOn() const {
    return m_preferences.readBool(PrefKey::multiHop);
}

// Each element is accepted as a whole JSON number or as decimal text, and zero and negative
// results are dropped; duplicates are kept, and a non-array gives an empty list. Example: [3, "7",
// 2.5, "x", -1] gives [3, 7].
std::vector<qint64> ConnectionController::_parseMultiHopIds(const QJsonValue& value) {
    std::vector<qint64> ids;
    if (!value.isArray())
        return ids;
    for (const QJsonValue& element : value.toArray()) {
        std::optional<qint64> id;
        // A fractional number such as 2.5 fails this equality and falls through to the text parse,
        // where "2.5" is rejected.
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

// Every stored id is checked before any chain state changes, so a refusal shows a snack bar and
// leaves an earlier chain as it was. On success the chain is replaced, and hop 1 is returned for
// the caller to connect to.
std::optional<Server> ConnectionController::_prepareMultiHopChain() {
    const std::vector<qint64> ids =
        _parseMultiHopIds(m_preferences.read(PrefKey::multiHopServers).value_or(QJsonValue()));
    // This also covers a missing or non-array preference, which parses to no ids.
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
        // A hop without a WireGuard configuration is refused here, before any chain starts.
        if (server->wireguardConfiguration.value_or(QString()).isEmpty()) {
            showSnackBar(
                multiHopTitle(),
                tr("No VPN config for %1. Pick another server.").arg(server->vpnCountry.value_or(tr("a hop"))));
            return std::nullopt;
        }
        chain.push_back(std::move(*server));
    }
    // The cancel comes only after validation, so a failed preparation never disturbs a running
    // chain.
    cancelHopChain(); // an earlier chain has nothing more to do
    m_multiHopChain = std::move(chain);
    m_multiHopActive = true;
    return m_multiHopChain.front();
}

void ConnectionController::_resetMultiHop() {
    m_multiHopActive = false;
    cancelHopChain();
    m_multiHopChain.clear();
    m_holdConnectedUntilMs.reset();
}

void ConnectionController::cancelHopChain() {
    if (m_hopChain)
        m_hopChain->cancel();
    m_hopChain.reset();
}

void ConnectionController::writeConnectedIfNeeded() {
    if (m_vpnState != VpnStage::Connected)
        setVpnState(VpnStage::Connected);
}

// Hop 1 is expected to be up through the plain connect; HopChain then moves the tunnel on, and its
// signals keep the selected server and the "connected" state in step.
QCoro::Task<> ConnectionController::_runMultiHopChain() {
    if (!m_multiHopActive || m_multiHopChain.size() < 2)
        co_return;
    // A copy, so the lambdas below keep valid servers even when _resetMultiHop clears
    // m_multiHopChain during the run.
    const std::vector<Server> servers = m_multiHopChain;
    std::vector<HopChain::Hop> hops;
    for (const Server& server : servers)
        hops.push_back({_vpnConfigForServer(server), countryOf(server)});
    QPointer<ConnectionController> self(this);
    // The check goes through a QPointer, so it answers false once the controller is gone instead
    // of touching freed memory.
    auto killSwitch = [self] { return self && self->killSwitchOn(); };
    auto chain = std::make_shared<HopChain>(engine(), m_clock, std::move(hops), killSwitch);
    m_hopChain = chain;
    // Entering ChainHopping starts a new attempt, so the settle queued for the hop-1 connect no
    // longer matches m_attempt and returns without resetting the chain.
    connect(chain.get(), &HopChain::hopOneUp, this, [this] {
        if (m_phase != ConnectionPhase::ChainHopping)
            beginAttempt(ConnectionPhase::ChainHopping);
        writeConnectedIfNeeded();
    });
    connect(chain.get(), &HopChain::movingTo, this, [this, servers](int hop) {
        // Hop numbers are 1-based: hop 2 maps to servers[1].
        const Server& server = servers[static_cast<size_t>(hop - 1)];
        setSelectedServer(server);
        storeSelectedServer(server);
        writeConnectedIfNeeded();
    });
    connect(chain.get(), &HopChain::reached, this, &ConnectionController::writeConnectedIfNeeded);
    connect(chain.get(), &HopChain::unreachable, this, [this, servers](int hop) {
        showSnackBar(
            multiHopTitle(),
            tr("Could not reach %1. Staying on previous hop.").arg(countryOf(servers[static_cast<size_t>(hop - 1)])));
    });

    // The controller can be destroyed or reset while this awaits, so nothing below may touch it
    // before the check that follows.
    const HopChain::Outcome outcome = co_await chain->run();
    // The end step is this chain's only while no newer chain or reset has taken over.
    if (!self || m_hopChain != chain)
        co_return;
    // Hop 1 never came up, so the chain has nothing to continue from and all multi-hop state is
    // cleared.
    if (outcome == HopChain::Outcome::HopOneNotUp) {
        _resetMultiHop();
        co_return;
    }
    // One connect report covers the whole chain, sent only once the chain is done.
    m_connectReported = true;
    startDetached("Analytics", reportAnalyticsConnect());
    m_multiHopActive = false;
    m_hopChain.reset();
    holdConnectedFor(holdAfterChainMs);
    // "connected" only for a tunnel that is up; otherwise the engine's stage shows once the hold is over.
    if (engine().stage() == VpnStage::Connected)
        writeConnectedIfNeeded();
    // Only ChainHopping goes back to Idle; a phase set meanwhile by another action is left alone.
    if (m_phase == ConnectionPhase::ChainHopping)
        setPhase(ConnectionPhase::Idle);
}
