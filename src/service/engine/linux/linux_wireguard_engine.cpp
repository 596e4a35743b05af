#include "service/engine/linux/linux_wireguard_engine.h"

#include "service/vpn_stage.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "storage/split_tunnel_settings.h"
#include "service/engine/linux/own_processes.h"
#include "service/wireguard/config_builder.h"
#include "core/clock.h"
#include "core/detached_task.h"
#include "core/tunnel_helper_protocol.h"
#include "core/log.h"

#include <algorithm>

using namespace std::chrono_literals;
namespace Protocol = TunnelHelperProtocol;

namespace {

StartFailure startFailureOf(const HelperReply& reply) {
    switch (reply.failure) {
    case HelperFailure::Unreachable:
    case HelperFailure::NoAnswer:
        return {StartFailureKind::HelperUnreachable, reply.error};
    case HelperFailure::Config:
        return {StartFailureKind::ConfigUnusable, reply.error};
    case HelperFailure::Firewall:
        return {StartFailureKind::FirewallFailed, reply.error};
    case HelperFailure::InterfaceMismatch:
        return {StartFailureKind::InterfaceMismatch, reply.error};
    case HelperFailure::Tunnel:
        return {StartFailureKind::TunnelNotStarted, reply.error};
    case HelperFailure::Refused:
    case HelperFailure::None:
        break;
    }
    return {StartFailureKind::HelperRefused, reply.error};
}

// The first handshake usually comes within milliseconds of the link: asked for soon, then less and less often.
// A status costs the helper no process, so the first few quick asks are cheap.
constexpr Millis kFirstHandshakePoll{4};
constexpr Millis kLongestHandshakePoll{250};

/// The kill switch as the helper reports it with a connect or a switch; nothing when the reply does not say.
std::optional<std::pair<bool, bool>> killSwitchIn(const HelperReply& reply) {
    const QJsonValue armed = reply.body.value(Protocol::Field::armed);
    const QJsonValue allowLocal = reply.body.value(Protocol::Field::allowLocalNetwork);
    if (!armed.isBool() || !allowLocal.isBool())
        return std::nullopt;
    return std::pair(armed.toBool(), allowLocal.toBool());
}

} // namespace

LinuxWireguardEngine::LinuxWireguardEngine(Clock& clock, std::unique_ptr<TunnelHelperClient> helper,
                                           PreferenceStore* preferences, std::chrono::milliseconds handshakeLimit,
                                           QObject* parent)
    : VpnEngine(parent), m_clock(clock), m_helper(std::move(helper)), m_preferences(preferences),
      m_handshakeLimit(handshakeLimit) {}

LinuxWireguardEngine::~LinuxWireguardEngine() = default;

QCoro::Task<> LinuxWireguardEngine::_startTunnel(VpnConfig config) {
    QPointer<LinuxWireguardEngine> self(this);
    const auto ended = [&self, this] { return !self || _superseded(); };
    if (m_tunnelUp || m_currentStage == VpnStage::Connected) {
        _updateStage(VpnStage::Connecting);
        const WgConfig wg = WgConfigBuilder::parseConfig(config);
        // The exclusions as they are now go with the new server; the helper keeps them across the switch.
        const QString splitError = co_await _applySplitTunnel();
        if (!splitError.isEmpty())
            logEvent("WG", QStringLiteral("Split tunnelling not applied: ") + splitError);
        if (ended())
            co_return;
        if (!wg.text.isEmpty() && co_await _switchInPlace(wg.text)) {
            if (ended())
                co_return;
            co_await _runConnectedSequence();
            if (!ended())
                logEvent("WG", QStringLiteral("Fast server switch successful!"));
            co_return;
        }
        if (ended())
            co_return;
        co_await _stopTunnel(m_killSwitchEnabled);
    } else if (m_currentStage != VpnStage::Disconnected && m_currentStage != VpnStage::KillSwitchActive) {
        co_await _stopTunnel(false);
    }
    // From a hold the block stays in force: the helper lets the new endpoint through it.
    if (ended())
        co_return;

    const std::optional<QString> text = _prepareStart(config);
    if (!text)
        co_return;

    if (m_killSwitchEnabled) {
        // The block is in force before any tunnel can come up: a client that ends in between leaves the machine
        // blocked (the helper keeps an armed block when its client goes), never open.
        const HelperReply armed = co_await m_helper->setKillSwitch(true, _allowLocalNetwork());
        if (!self)
            co_return;
        // A refusal can still leave the block in force (armed, but not kept across a restart): the hold is shown.
        const std::optional<std::pair<bool, bool>> inForce = killSwitchIn(armed);
        m_blocking = armed.ok || (inForce && inForce->first);
        if (_superseded())
            co_return;
        if (!armed.ok) {
            co_await _finishStart(false, startFailureOf(armed));
            co_return;
        }
    }
    // Exclusions are in place before the tunnel takes the default route, so excluded traffic never enters it.
    const QString splitError = co_await _applySplitTunnel();
    if (ended())
        co_return;
    if (!splitError.isEmpty())
        logEvent("WG", QStringLiteral("Split tunnelling not applied: ") + splitError);
    const HelperReply reply = co_await m_helper->bringUp(*text);
    if (!self)
        co_return;
    m_tunnelUp = reply.ok;
    m_reportedKillSwitch = killSwitchIn(reply);
    // A newer intent decides what becomes of a tunnel that came up meanwhile.
    if (_superseded())
        co_return;
    if (!reply.ok) {
        // Named: GCC 12 destroys a temporary handed straight into a coroutine twice.
        const StartFailure failure = startFailureOf(reply);
        co_await _finishStart(false, failure);
        co_return;
    }
    // An interface that is up proves nothing about the server: only a handshake does.
    const bool answered = co_await _awaitHandshake();
    if (ended())
        co_return;
    if (!answered) {
        if (!co_await _bringTunnelDown())
            co_return;
        if (_superseded())
            co_return;
        const StartFailure silent{StartFailureKind::ServerSilent,
                                  QStringLiteral("no WireGuard handshake within %1 ms").arg(m_handshakeLimit.count())};
        co_await _finishStart(false, silent);
        co_return;
    }
    co_await _finishStart(true);
}

QCoro::Task<bool> LinuxWireguardEngine::_awaitHandshake() {
    QPointer<LinuxWireguardEngine> self(this);
    const qint64 deadline = m_clock.elapsedMs() + m_handshakeLimit.count();
    Millis pause = kFirstHandshakePoll;
    while (true) {
        const HelperReply status = co_await m_helper->status();
        if (!self || _superseded())
            co_return false;
        if (status.ok && status.body.value(Protocol::Field::latestHandshake).toString().toLongLong() > 0)
            co_return true;
        if (m_clock.elapsedMs() >= deadline)
            co_return false;
        co_await m_clock.sleep(pause);
        pause = std::min(pause * 2, kLongestHandshakePoll);
        if (!self || _superseded())
            co_return false;
    }
}

bool LinuxWireguardEngine::_holdAfterFailedStart() {
    return m_killSwitchEnabled && m_blocking;
}

QCoro::Task<bool> LinuxWireguardEngine::_switchInPlace(QString text) {
    QPointer<LinuxWireguardEngine> self(this);
    const HelperReply reply = co_await m_helper->switchPeer(text);
    if (!self)
        co_return false;
    m_reportedKillSwitch = killSwitchIn(reply);
    if (!reply.ok) {
        logEvent("WG", QStringLiteral("Switch refused: ") + reply.error);
        // The helper takes a tunnel down when its switch fails half-way.
        m_tunnelUp = false;
    }
    co_return reply.ok;
}

QCoro::Task<> LinuxWireguardEngine::_runConnectedSequence() {
    QPointer<LinuxWireguardEngine> self(this);
    // The wish as it is now: a change made during the start is what this tunnel gets. The helper's answer to the
    // connect or switch says what is in force; when that is the wish already, asking again would change nothing.
    const std::optional<std::pair<bool, bool>> reported = std::exchange(m_reportedKillSwitch, std::nullopt);
    if (reported != std::pair(m_killSwitchEnabled, _allowLocalNetwork())) {
        co_await _applyKillSwitch(m_killSwitchEnabled);
        if (!self || _superseded())
            co_return;
    }
    m_blocking = false;
    m_connectedAt = m_clock.now();
    _setServerResponding(true);
    _bytesIn = 0;
    _bytesOut = 0;
    _updateStage(VpnStage::Connected);
    _startMonitor();
}

QCoro::Task<> LinuxWireguardEngine::_stopTunnel(bool keepKillSwitch) {
    QPointer<LinuxWireguardEngine> self(this);
    _stopMonitor();
    if (!co_await _bringTunnelDown())
        co_return;
    co_await _applyKillSwitch(keepKillSwitch);
    if (!self)
        co_return;
    m_blocking = keepKillSwitch;
    _updateStage(keepKillSwitch ? VpnStage::KillSwitchActive : VpnStage::Disconnected);
}

QCoro::Task<bool> LinuxWireguardEngine::_bringTunnelDown() {
    QPointer<LinuxWireguardEngine> self(this);
    const HelperReply down = co_await m_helper->bringDown();
    if (!self)
        co_return false;
    if (!down.ok)
        logEvent("WG", QStringLiteral("Tunnel down failed: ") + down.error);
    m_tunnelUp = false;
    co_return true;
}

QCoro::Task<bool> LinuxWireguardEngine::_applyKillSwitch(bool on) {
    const HelperReply reply = co_await m_helper->setKillSwitch(on, _allowLocalNetwork());
    if (!reply.ok)
        logEvent("WG", QStringLiteral("Kill switch error: ") + reply.error);
    co_return reply.ok;
}

bool LinuxWireguardEngine::_allowLocalNetwork() const {
    return m_preferences && m_preferences->readBool(PrefKey::allowLocalNetwork);
}

QCoro::Task<QString> LinuxWireguardEngine::_applySplitTunnel() {
    QPointer<LinuxWireguardEngine> self(this);
    SplitTunnelSettings settings;
    if (m_preferences)
        settings = SplitTunnelSettings::read(*m_preferences);
    const bool excludes = settings.excludesAnything();
    if (!excludes && !m_splitSent)
        co_return QString();
    // Named, never temporaries built inside the co_await: GCC 12 destroys those twice.
    QStringList apps;
    QStringList ranges;
    QList<qint64> running;
    if (excludes) {
        apps = settings.apps;
        ranges = settings.ranges;
        // The programs already running go outside the tunnel too: this user's processes of them, found here.
        running = ownProcessesRunning(apps);
    }
    const HelperReply reply = co_await m_helper->setSplitTunnel(apps, ranges, running);
    if (!self)
        co_return QString();
    if (!reply.ok)
        co_return reply.error;
    m_splitSent = excludes;
    QString summary = QStringLiteral("Split tunnelling off");
    if (excludes)
        summary = QStringLiteral("Split tunnelling: %1 programs (%2 running moved), %3 ranges")
                      .arg(apps.size())
                      .arg(reply.body.value(QStringLiteral("moved")).toInt())
                      .arg(ranges.size());
    logEvent("WG", summary);
    co_return QString();
}

QCoro::Task<QString> LinuxWireguardEngine::updateSplitTunnel() {
    QPointer<LinuxWireguardEngine> self(this);
    const OperationQueue::Turn turn = co_await m_operations.waitTurn(m_operations.currentIntent());
    if (!self)
        co_return QString();
    // Without a tunnel or a block the next connect sends them, unless the helper still holds older ones.
    if (!m_tunnelUp && !m_blocking && m_currentStage != VpnStage::KillSwitchActive && !m_splitSent)
        co_return QString();
    const QString error = co_await _applySplitTunnel();
    co_return error;
}

QCoro::Task<KillSwitchOutcome> LinuxWireguardEngine::updateKillSwitch(bool on) {
    QPointer<LinuxWireguardEngine> self(this);
    m_killSwitchEnabled = on;
    const OperationQueue::Turn turn = co_await m_operations.waitTurn(m_operations.currentIntent());
    if (!self)
        co_return KillSwitchOutcome{false, !on};
    if (on && !m_tunnelUp) {
        logEvent("WG", QStringLiteral("Kill switch pref ON (arms on next connect)"));
        co_return KillSwitchOutcome{};
    }
    const bool applied = co_await _applyKillSwitch(on);
    if (!self)
        co_return KillSwitchOutcome{false, !on};
    if (!applied) {
        // The helper says what is in force now (a block whose state cannot be saved stays armed); the wish
        // follows it, so the next connect or stop does not undo it behind the user's back.
        const HelperReply status = co_await m_helper->status();
        if (!self)
            co_return KillSwitchOutcome{false, !on};
        const bool armed = status.ok ? status.body.value(QStringLiteral("kill_switch_armed")).toBool() : !on;
        m_killSwitchEnabled = armed;
        co_return KillSwitchOutcome{false, armed};
    }
    m_blocking = false;
    if (on) {
        logEvent("WG", QStringLiteral("Kill switch armed while connected"));
        co_return KillSwitchOutcome{};
    }
    if (m_currentStage == VpnStage::KillSwitchActive)
        _updateStage(VpnStage::Disconnected);
    logEvent("WG", QStringLiteral("Kill switch turned OFF — internet restored"));
    co_return KillSwitchOutcome{};
}

QCoro::Task<bool> LinuxWireguardEngine::isKillSwitchBlocking() {
    if (m_blocking)
        co_return true;
    const HelperReply status = co_await m_helper->status();
    co_return status.ok&& status.body.value(QStringLiteral("kill_switch_armed")).toBool() &&
        !status.body.value(QStringLiteral("up")).toBool();
}

void LinuxWireguardEngine::_startMonitor() {
    cancelTimer(m_monitorTimer);
    m_monitorTimer = m_clock.startPeriodic(pollPeriod, this, [this] { startDetached("WG", _onMonitorTick()); });
}

void LinuxWireguardEngine::_stopMonitor() {
    cancelTimer(m_monitorTimer);
    m_connectedAt.reset();
    _setServerResponding(true);
}

QCoro::Task<> LinuxWireguardEngine::_onMonitorTick() {
    if (m_currentStage != VpnStage::Connected) {
        _stopMonitor();
        co_return;
    }
    if (m_polling)
        co_return;
    QPointer<LinuxWireguardEngine> self(this);
    m_polling = true;
    const HelperReply status = co_await m_helper->status();
    if (!self)
        co_return;
    m_polling = false;
    if (m_currentStage != VpnStage::Connected || !m_connectedAt)
        co_return;
    if (!status.ok || !status.body.value(QStringLiteral("up")).toBool()) {
        logEvent("WG", QStringLiteral("Connection dropped (killSwitch=%1)")
                           .arg(m_killSwitchEnabled ? QStringLiteral("true") : QStringLiteral("false")));
        _stopMonitor();
        co_await _stopAfterDrop();
        co_return;
    }
    // A count the helper could not give (no number, out of range) reads as none.
    const auto count = [&status](const QString& key) {
        return std::max<qint64>(status.body.value(key).toString().toLongLong(), 0);
    };
    _bytesIn = count(QStringLiteral("rx_bytes"));
    _bytesOut = count(QStringLiteral("tx_bytes"));
    // An empty handshake field means the helper could not read it: no verdict on the server then.
    const QString handshake = status.body.value(QStringLiteral("latest_handshake")).toString();
    if (!handshake.isEmpty())
        _judgeHandshake(handshake.toLongLong());
    _publishStatus();
}

void LinuxWireguardEngine::_judgeHandshake(qint64 latestHandshakeSecs) {
    // Silence counts from the later of the last handshake and this connection's start: a new peer has had none.
    QDateTime heardAt = *m_connectedAt;
    if (latestHandshakeSecs > 0)
        heardAt = std::max(heardAt, QDateTime::fromSecsSinceEpoch(latestHandshakeSecs));
    const qint64 silentMs = heardAt.msecsTo(m_clock.now());
    _setServerResponding(silentMs <= std::chrono::duration_cast<std::chrono::milliseconds>(silenceLimit).count());
}

QCoro::Task<> LinuxWireguardEngine::_stopAfterDrop() {
    QPointer<LinuxWireguardEngine> self(this);
    // Follows the current intent: a start asked for meanwhile decides instead.
    const quint64 intent = m_operations.currentIntent();
    const OperationQueue::Turn turn = co_await m_operations.waitTurn(intent);
    if (self && !turn.superseded() && m_currentStage == VpnStage::Connected)
        co_await _stopTunnel(m_killSwitchEnabled);
}

void LinuxWireguardEngine::_publishStatus() {
    if (!m_connectedAt)
        return;
    VpnStatus status;
    status.durationMs = m_connectedAt->msecsTo(m_clock.now());
    status.bytesIn = _bytesIn;
    status.bytesOut = _bytesOut;
    emit statusPublished(status);
}
