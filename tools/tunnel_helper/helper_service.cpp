/*
 * Runs the privileged side of the tunnel. start readies the state folder, loads the saved kill
 * switch state, clears leftovers and loads the firewall, and only then listens on the Unix socket.
 * Each valid request and each closed connection becomes a job on one queue, which drain runs one
 * after another, so changes from different clients do not overlap. applyFirewall renders the whole
 * table each time from m_state, the active configuration and the split-tunnel state. The
 * connection that brought the tunnel up owns it; when that connection closes, the tunnel is taken
 * down, with retries until nothing is left.
 */
#include "helper_service.h"

#include "caller_check.h"
#include "firewall_rules.h"
#include "unix_socket_server.h"

#include "core/tunnel_helper_protocol.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Protocol = TunnelHelperProtocol;

namespace {

QJsonObject okReply() {
    return QJsonObject{{QString(Protocol::Field::ok), true}};
}

QJsonObject failure(const QString& message, QLatin1StringView kind) {
    return QJsonObject{{QString(Protocol::Field::ok), false},
                       {QString(Protocol::Field::error), message},
                       {QString(Protocol::Field::errorKind), QString(kind)}};
}

/// What a client learns first: the interface it is to name and the commands this helper knows.
QJsonObject helloReply(const QString& interfaceName) {
    const QJsonArray commands{QString(Protocol::Command::up),
                              QString(Protocol::Command::switchPeer),
                              QString(Protocol::Command::down),
                              QString(Protocol::Command::status),
                              QString(Protocol::Command::killSwitch),
                              QString(Protocol::Command::splitTunnel),
                              QString(Protocol::Command::splitTunnelJoin)};
    QJsonObject reply = okReply();
    reply.insert(Protocol::Field::interfaceName, interfaceName);
    reply.insert(Protocol::Field::capabilities, commands);
    return reply;
}

QStringList nftFromStdin() {
    return {QStringLiteral("-f"), QStringLiteral("-")};
}

} // namespace

HelperService::HelperService(HelperOptions options, CommandRunner& runner, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_runner(runner), m_tunnel(runner, m_options),
      m_split(runner, m_options.splitCgroup) {}

HelperService::~HelperService() = default;

// Without an active configuration, blockIpv6 is false and the endpoint is the one saved by the
// last connect or switch. With a configuration, its own endpoint is used and IPv6 is blocked
// unless the configuration tunnels it.
QCoro::Task<QString> HelperService::applyFirewall(const WireGuardConfig* active) {
    FirewallPlan plan;
    plan.armed = m_state.armed;
    plan.allowLocalNetwork = m_state.allowLocalNetwork;
    plan.interfaceName = m_options.interfaceName;
    plan.tunnelMark = TunnelControl::kFwmark;
    plan.blockIpv6 = active && !active->tunnelsIpv6();
    plan.endpoint = active ? std::optional(active->peer.endpoint) : m_state.endpoint;
    plan.splitCgroups = m_split.cgroupMatches();
    plan.splitRanges = m_split.ranges();
    plan.splitMark = SplitTunnel::kMark;
    const QByteArray rules = renderFirewall(plan).toUtf8();
    // The table is replaced whole, so the same rules again change nothing: a connect's bring-up and the kill
    // switch wish that follows it are one firewall change, not two.
    if (rules == m_appliedRules)
        co_return QString();
    // The applied text is forgotten before nft runs, so a failed load never counts as applied and
    // the next call with the same text tries again.
    m_appliedRules.clear();
    const CommandResult result = co_await m_runner.run(QStringLiteral("nft"), nftFromStdin(), rules);
    if (!result.ok()) {
        qWarning().noquote() << "[Helper] Firewall not applied:" << result.reason();
        co_return QStringLiteral("firewall: ") + result.reason();
    }
    m_appliedRules = rules;
    co_return QString();
}

QCoro::Task<QString> HelperService::start() {
    // The folder is limited to its owner (0700) before anything is read from it or written to it.
    // If that fails, the helper does not start.
    if (!QDir().mkpath(m_options.stateDir) ||
        !QFile::setPermissions(m_options.stateDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        co_return QStringLiteral("state folder %1 cannot be used").arg(m_options.stateDir);
    const LoadedState loaded = loadHelperState(m_options.stateDir);
    m_state = loaded.state;
    if (!loaded.problem.isEmpty())
        qWarning().noquote() << "[Helper]" << loaded.problem << "- the kill switch is taken as armed";
    // No client is connected yet, so no tunnel may be up; the block comes back if it was armed.
    co_await m_tunnel.clearLeftovers();
    co_await m_split.clearLeftovers();
    // A null configuration loads the table for a helper with no tunnel. If that table cannot be
    // loaded, start fails before the socket exists.
    const QString firewallError = co_await applyFirewall(nullptr);
    if (!firewallError.isEmpty())
        co_return firewallError;
    if (m_state.armed)
        qInfo().noquote() << "[Helper] Kill switch armed from the last run: blocking";

    const std::optional<gid_t> group = resolveGroup(m_options.group);
    if (!group)
        qWarning().noquote() << "[Helper] Group" << m_options.group << "does not exist; only root can connect";
    // The server is made only after the firewall is in place, so no request is served before the
    // saved block holds. A group that could not be resolved is passed on as none.
    m_server = std::make_unique<UnixSocketServer>(m_options.socketPath, group, m_options.group);
    connect(m_server.get(), &UnixSocketServer::requestReceived, this, &HelperService::onRequest);
    connect(m_server.get(), &UnixSocketServer::connectionClosed, this, &HelperService::onConnectionClosed);
    const QString listenError = m_server->listen();
    if (listenError.isEmpty())
        qInfo().noquote() << "[Helper] Listening on" << m_options.socketPath << "for root and group" << m_options.group;
    co_return listenError;
}

// The server goes first, so no request arrives during the tear-down, and queued jobs that finish
// later skip their reply because m_server is null. Retired cgroups are removed only after the
// firewall has been reloaded without any exclusions.
QCoro::Task<> HelperService::shutDown() {
    m_server.reset();
    co_await m_tunnel.bringDown();
    co_await m_split.syncRule(false);
    // Exclusions are the users' wish while the helper serves them; stopped, nothing is let out past the block.
    m_split.clear();
    co_await applyFirewall(nullptr);
    m_split.removeRetired();
}

// A socket file alone does not show that a helper is running, so this tries to connect. A path too
// long for sun_path, which must keep room for the ending zero of the zeroed address, counts as not
// running.
bool HelperService::serviceIsRunning() const {
    const QByteArray path = QFile::encodeName(m_options.socketPath);
    sockaddr_un address{};
    if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A Unix connect is answered at once: refused for a stale file, accepted (or EAGAIN, backlog full) when served.
    const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // errno is read only when connect failed. Any error but EAGAIN, such as a refused connection
    // or a missing file, means no helper serves the path.
    const bool served = connected == 0 || errno == EAGAIN;
    ::close(fd);
    return served;
}

QCoro::Task<QString> HelperService::restoreInternet() {
    // A running helper would load its armed block again, so the removal is refused while one
    // answers on the socket.
    if (serviceIsRunning())
        co_return QStringLiteral("the tunnel helper is running on %1 and would put its block back: stop it first "
                                 "(systemctl stop korvane-tunnel-helper), then run --restore-internet again, or turn "
                                 "the kill switch off in the client")
            .arg(m_options.socketPath);
    co_await m_tunnel.clearLeftovers();
    co_await m_split.clearLeftovers();
    const QByteArray removal = renderFirewallRemoval().toUtf8();
    co_await m_runner.run(QStringLiteral("nft"), nftFromStdin(), removal);
    QFile::remove(helperStatePath(m_options.stateDir));
    qInfo().noquote() << "[Helper] Internet restored: tunnel, routes, DNS change and firewall table removed";
    co_return QString();
}

// drain is started only when none is running. A job added while drain is suspended is picked up by
// the running loop instead of starting a second one.
void HelperService::enqueue(Job job) {
    m_jobs.push_back(std::move(job));
    if (!m_draining)
        drain();
}

QCoro::Task<> HelperService::drain() {
    m_draining = true;
    while (!m_jobs.empty()) {
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        co_await job();
    }
    m_draining = false;
}

// A malformed request is refused at once, outside the queue. A valid one waits its turn, and its
// reply is sent only if the server still exists when the job ends.
void HelperService::onRequest(quint64 connection, const QByteArray& line) {
    auto parsed = parseHelperRequest(line, m_options.interfaceName);
    if (auto* error = std::get_if<RequestError>(&parsed)) {
        m_server->logRefusal(error->message);
        m_server->reply(connection, QJsonDocument(failure(error->message, error->kind)).toJson(QJsonDocument::Compact));
        return;
    }
    enqueue([this, connection, request = std::get<HelperRequest>(std::move(parsed))]() -> QCoro::Task<> {
        const QJsonObject reply = co_await handle(connection, request);
        if (m_server)
            m_server->reply(connection, QJsonDocument(reply).toJson(QJsonDocument::Compact));
    });
}

// This is queued like a request, so it runs after every job this connection had already sent.
void HelperService::onConnectionClosed(quint64 connection) {
    enqueue([this, connection]() -> QCoro::Task<> {
        // Every user whose exclusions were last set over this connection loses them. The firewall,
        // the split rule and the retired cgroups then follow the smaller set.
        const QList<uid_t> excluding = m_splitOwners.keys(connection);
        if (!excluding.isEmpty()) {
            for (const uid_t uid : excluding) {
                m_splitOwners.remove(uid);
                m_split.set(uid, SplitTunnelRequest{});
            }
            qInfo().noquote() << "[Helper] Client gone: its exclusions from the tunnel end";
            co_await applyFirewall(m_tunnel.current() ? &*m_tunnel.current() : nullptr);
            co_await syncSplitRule();
            m_split.removeRetired();
        }
        // Exclusions end for any connection, but the tunnel ends only for its owner. A closing
        // connection that never connected changes nothing more.
        if (m_owner != connection)
            co_return;
        m_owner.reset();
        qInfo().noquote() << "[Helper] Client gone: taking the tunnel down" << (m_state.armed ? "(block stays)" : "");
        co_await takeDownAfterOwnerLeft();
    });
}

// The tunnel, split rule and firewall are brought down in that order, and then the kernel is asked
// what is left. A retry is queued as a job after one second and runs only while there is no owner,
// so a client that connects in the meantime stops the loop.
QCoro::Task<> HelperService::takeDownAfterOwnerLeft() {
    co_await m_tunnel.bringDown();
    co_await syncSplitRule();
    const QString firewallError = co_await applyFirewall(nullptr);
    const QString left = (co_await m_tunnel.leftovers()) + (co_await m_split.leftovers());
    if (left.isEmpty() && firewallError.isEmpty())
        co_return;
    // Nobody owns what is left and nobody will ask again: keep at it until the kernel shows it gone.
    qWarning().noquote() << "[Helper] Tear-down not complete (" << left << firewallError << "); retrying in 1 s";
    QTimer::singleShot(1000, this, [this] {
        enqueue([this]() -> QCoro::Task<> {
            if (!m_owner)
                co_await takeDownAfterOwnerLeft();
        });
    });
}

// The endpoint is saved first so that a later start can let it through. Errors keep the tunnel
// kind unless preparing the interface worked and only the firewall failed. A failure at any step
// takes the tunnel down, syncs the split rule and reloads the firewall without the configuration,
// and the connection becomes owner only on success.
QCoro::Task<QJsonObject> HelperService::bringUp(quint64 connection, WireGuardConfig config) {
    m_state.endpoint = config.peer.endpoint;
    if (const QString saveError = saveHelperState(m_options.stateDir, m_state); !saveError.isEmpty())
        qWarning().noquote() << "[Helper]" << saveError; // only the endpoint for a next start: not a reason to fail
    // The firewall (with the kill switch armed, the new endpoint let through) is loaded while the interface is made:
    // the peer goes in, and the handshake starts, only once both are done.
    QCoro::Task<QString> firewall = applyFirewall(&config);
    QString error = co_await m_tunnel.prepare();
    QLatin1StringView kind = Protocol::ErrorKind::tunnel;
    // The firewall task is awaited even after a failed prepare, so its load finishes before any
    // clean-up below loads the table again.
    const QString firewallError = co_await std::move(firewall);
    if (error.isEmpty() && !firewallError.isEmpty()) {
        error = firewallError;
        kind = Protocol::ErrorKind::firewall;
    }
    if (error.isEmpty())
        error = co_await m_tunnel.raise(std::move(config));
    if (error.isEmpty())
        error = co_await syncSplitRule();
    if (!error.isEmpty()) {
        co_await m_tunnel.bringDown();
        co_await syncSplitRule();
        co_await applyFirewall(nullptr);
        co_return failure(error, kind);
    }
    m_owner = connection;
    co_return withKillSwitchState(okReply());
}

QJsonObject HelperService::withKillSwitchState(QJsonObject reply) const {
    // The client asks for its kill switch wish after a connect; it can skip that when the wish is already in force.
    reply.insert(Protocol::Field::armed, m_state.armed);
    reply.insert(Protocol::Field::allowLocalNetwork, m_state.allowLocalNetwork);
    return reply;
}

// Byte counters are sent as decimal texts, since a JSON number in Qt is a double and counts above
// 2^53 would lose digits.
QCoro::Task<QJsonObject> HelperService::status() {
    const TunnelStatus tunnel = co_await m_tunnel.status();
    QJsonObject reply = okReply();
    reply.insert(Protocol::Field::up, tunnel.up);
    reply.insert(Protocol::Field::armed, m_state.armed);
    reply.insert(Protocol::Field::rxBytes, QString::number(tunnel.rxBytes));
    reply.insert(Protocol::Field::txBytes, QString::number(tunnel.txBytes));
    // Empty when unreadable: the client must not take that for a silent server.
    reply.insert(Protocol::Field::latestHandshake,
                 tunnel.latestHandshake ? QString::number(*tunnel.latestHandshake) : QString());
    if (m_tunnel.current())
        reply.insert(Protocol::Field::endpoint, m_tunnel.current()->peer.endpoint.toString());
    co_return reply;
}

// Dispatches on the request's type. StatusRequest is the only alternative not tested, so it is
// what reaches the last line.
QCoro::Task<QJsonObject> HelperService::handle(quint64 connection, HelperRequest request) {
    if (auto* up = std::get_if<BringUpRequest>(&request))
        co_return co_await bringUp(connection, std::move(up->config));
    if (auto* change = std::get_if<SwitchPeerRequest>(&request)) {
        if (!m_tunnel.isUp())
            co_return failure(QStringLiteral("no tunnel is up to switch"), Protocol::ErrorKind::request);
        // The new endpoint is saved and loaded into the firewall before the peer is changed, and a
        // firewall failure skips the switch. After either failure the split rule is synced and the
        // firewall is reloaded with no active configuration.
        m_state.endpoint = change->config.peer.endpoint;
        if (const QString saveError = saveHelperState(m_options.stateDir, m_state); !saveError.isEmpty())
            qWarning().noquote() << "[Helper]" << saveError;
        QString error = co_await applyFirewall(&change->config);
        QLatin1StringView kind = Protocol::ErrorKind::firewall;
        if (error.isEmpty()) {
            error = co_await m_tunnel.switchPeer(change->config);
            kind = Protocol::ErrorKind::tunnel;
        }
        if (!error.isEmpty()) {
            co_await syncSplitRule();
            co_await applyFirewall(nullptr);
            co_return failure(error, kind);
        }
        // A switch hands ownership to the connection that asked, so its close is what takes the
        // tunnel down.
        m_owner = connection;
        co_return withKillSwitchState(okReply());
    }
    if (std::holds_alternative<BringDownRequest>(request)) {
        // Ownership is dropped first, so a later close of the old owner does not start a second
        // tear-down.
        m_owner.reset();
        co_await m_tunnel.bringDown();
        co_await syncSplitRule();
        QString error = co_await applyFirewall(nullptr);
        if (!error.isEmpty())
            co_return failure(error, Protocol::ErrorKind::firewall);
        // A firewall failure is reported before the kernel is asked for leftovers. The leftover
        // texts of the tunnel and of split tunnelling are joined into one error.
        error = (co_await m_tunnel.leftovers()) + (co_await m_split.leftovers());
        co_return error.isEmpty() ? okReply() : failure(error, Protocol::ErrorKind::tunnel);
    }
    if (auto* killSwitch = std::get_if<KillSwitchRequest>(&request))
        co_return co_await setKillSwitch(*killSwitch);
    if (std::holds_alternative<HelloRequest>(request))
        co_return helloReply(m_options.interfaceName);
    if (auto* split = std::get_if<SplitTunnelRequest>(&request))
        co_return co_await setSplitTunnel(connection, std::move(*split));
    if (std::holds_alternative<SplitTunnelJoinRequest>(request))
        co_return joinSplitTunnel(connection);
    co_return co_await status();
}

QCoro::Task<QJsonObject> HelperService::setKillSwitch(KillSwitchRequest request) {
    // The wish is saved before it is adopted. After a failed save, allowLocalNetwork keeps its old
    // value and armed can only turn on: armed and asked off stays armed, while off and asked on
    // becomes armed.
    HelperState wanted = m_state;
    wanted.armed = request.on;
    wanted.allowLocalNetwork = request.allowLocalNetwork;
    const QString saveError = saveHelperState(m_options.stateDir, wanted);
    if (saveError.isEmpty()) {
        m_state = wanted;
    } else {
        qWarning().noquote() << "[Helper]" << saveError;
        // What cannot be kept across a restart is not granted: the block holds (armed now if asked) either way.
        m_state.armed = m_state.armed || wanted.armed;
    }
    // A firewall error is returned alone, without the kill switch state. Otherwise the reply
    // carries that state either way.
    const QString error = co_await applyFirewall(m_tunnel.current() ? &*m_tunnel.current() : nullptr);
    qInfo().noquote() << "[Helper] Kill switch" << (m_state.armed ? "armed" : "off")
                      << (m_state.allowLocalNetwork ? "(local network allowed)" : "");
    if (!error.isEmpty())
        co_return failure(error, Protocol::ErrorKind::firewall);
    // The firewall is as m_state says: a client told only "cannot be saved" would show an open way out while
    // the block holds.
    co_return withKillSwitchState(saveError.isEmpty() ? okReply() : failure(saveError, Protocol::ErrorKind::firewall));
}

// The split rule is on only while there are exclusions and a tunnel is up. Callers run this after
// a change to either.
QCoro::Task<QString> HelperService::syncSplitRule() {
    co_return co_await m_split.syncRule(m_split.active() && m_tunnel.isUp());
}

QCoro::Task<QJsonObject> HelperService::setSplitTunnel(quint64 connection, SplitTunnelRequest request) {
    // peerOf gives the connection's kernel credentials. With the server gone or the connection
    // closed, there is no caller to act for.
    const std::optional<ucred> peer = m_server ? m_server->peerOf(connection) : std::nullopt;
    if (!peer)
        co_return failure(QStringLiteral("the connection is gone"), Protocol::ErrorKind::request);
    // Whose exclusions these are comes from the kernel's credentials of the connection, never from the request.
    const SplitTunnel::Applied applied = m_split.set(peer->uid, request);
    if (!applied.error.isEmpty())
        co_return failure(applied.error, Protocol::ErrorKind::tunnel);
    // Both lists empty turns the user's exclusions off and forgets the connection. Otherwise this
    // connection becomes the one whose close ends them, replacing any earlier one for the same
    // uid.
    if (request.apps.isEmpty() && request.ranges.isEmpty())
        m_splitOwners.remove(peer->uid);
    else
        m_splitOwners.insert(peer->uid, connection);
    // A cgroup made again has a new id under the same path: the table is loaded again even when its text is not new.
    m_appliedRules.clear();
    QString error = co_await applyFirewall(m_tunnel.current() ? &*m_tunnel.current() : nullptr);
    if (error.isEmpty())
        error = co_await syncSplitRule();
    // Retired cgroups are removed after the firewall reload, whether or not the reload worked.
    m_split.removeRetired();
    qInfo().noquote() << "[Helper] Split tunnelling for uid" << peer->uid << ":" << request.apps.size() << "programs,"
                      << request.ranges.size() << "ranges";
    if (!error.isEmpty())
        co_return failure(error, Protocol::ErrorKind::firewall);
    QJsonObject reply = okReply();
    reply.insert(Protocol::Field::moved, applied.moved);
    co_return reply;
}

// Unlike the other commands, this one does no tunnel or firewall work, so it answers without
// awaiting. The process moved is the caller's pid from the credentials, never a number from the
// request.
QJsonObject HelperService::joinSplitTunnel(quint64 connection) {
    const std::optional<ucred> peer = m_server ? m_server->peerOf(connection) : std::nullopt;
    if (!peer)
        return failure(QStringLiteral("the connection is gone"), Protocol::ErrorKind::request);
    const QString error = m_split.join(peer->uid, peer->pid);
    if (!error.isEmpty())
        return failure(error, Protocol::ErrorKind::request);
    return okReply();
}
