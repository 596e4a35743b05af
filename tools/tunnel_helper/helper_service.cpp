#include "helper_service.h"

#include "caller_check.h"
#include "firewall_rules.h"
#include "unix_socket_server.h"

#include "core/tunnel_helper_protocol.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QtDebug>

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
    const QJsonArray commands{QString(Protocol::Command::up), QString(Protocol::Command::switchPeer),
                              QString(Protocol::Command::down), QString(Protocol::Command::status),
                              QString(Protocol::Command::killSwitch)};
    QJsonObject reply = okReply();
    reply.insert(Protocol::Field::interfaceName, interfaceName);
    reply.insert(Protocol::Field::capabilities, commands);
    return reply;
}

QStringList nftFromStdin() {
    return {QStringLiteral("-f"), QStringLiteral("-")};
}

QString statePath(const HelperOptions& options) {
    return options.stateDir + QStringLiteral("/state.json");
}

} // namespace

HelperService::HelperService(HelperOptions options, CommandRunner& runner, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_runner(runner), m_tunnel(runner, m_options) {}

HelperService::~HelperService() = default;

void HelperService::loadState() {
    QFile file(statePath(m_options));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    m_armed = state.value(Protocol::Field::armed).toBool();
    m_lastEndpoint = parseEndpoint(state.value(Protocol::Field::endpoint).toString());
}

void HelperService::saveState() {
    QJsonObject state{{QString(Protocol::Field::armed), m_armed}};
    if (m_lastEndpoint)
        state.insert(Protocol::Field::endpoint, m_lastEndpoint->toString());
    QSaveFile file(statePath(m_options));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(state).toJson()) < 0 || !file.commit())
        qWarning().noquote() << "[Helper] Kill switch state could not be saved in" << m_options.stateDir;
}

QCoro::Task<QString> HelperService::applyFirewall(const WireGuardConfig* active) {
    FirewallPlan plan;
    plan.armed = m_armed;
    plan.interfaceName = m_options.interfaceName;
    plan.blockIpv6 = active && !active->tunnelsIpv6();
    plan.endpoint = active ? std::optional(active->peer.endpoint) : m_lastEndpoint;
    const QByteArray rules = renderFirewall(plan).toUtf8();
    // The table is replaced whole, so the same rules again change nothing: a connect's bring-up and the kill
    // switch wish that follows it are one firewall change, not two.
    if (rules == m_appliedRules)
        co_return QString();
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
    if (!QDir().mkpath(m_options.stateDir) ||
        !QFile::setPermissions(m_options.stateDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        co_return QStringLiteral("state folder %1 cannot be used").arg(m_options.stateDir);
    loadState();
    // No client is connected yet, so no tunnel may be up; the block comes back if it was armed.
    co_await m_tunnel.clearLeftovers();
    const QString firewallError = co_await applyFirewall(nullptr);
    if (!firewallError.isEmpty())
        co_return firewallError;
    if (m_armed)
        qInfo().noquote() << "[Helper] Kill switch armed from the last run: blocking";

    const std::optional<gid_t> group = resolveGroup(m_options.group);
    if (!group)
        qWarning().noquote() << "[Helper] Group" << m_options.group << "does not exist; only root can connect";
    m_server = std::make_unique<UnixSocketServer>(m_options.socketPath, group, m_options.group);
    connect(m_server.get(), &UnixSocketServer::requestReceived, this, &HelperService::onRequest);
    connect(m_server.get(), &UnixSocketServer::connectionClosed, this, &HelperService::onConnectionClosed);
    const QString listenError = m_server->listen();
    if (listenError.isEmpty())
        qInfo().noquote() << "[Helper] Listening on" << m_options.socketPath << "for root and group" << m_options.group;
    co_return listenError;
}

QCoro::Task<> HelperService::shutDown() {
    m_server.reset();
    co_await m_tunnel.bringDown();
    co_await applyFirewall(nullptr);
}

QCoro::Task<> HelperService::restoreInternet() {
    co_await m_tunnel.clearLeftovers();
    const QByteArray removal = renderFirewallRemoval().toUtf8();
    co_await m_runner.run(QStringLiteral("nft"), nftFromStdin(), removal);
    QFile::remove(statePath(m_options));
    qInfo().noquote() << "[Helper] Internet restored: tunnel, routes, DNS change and firewall table removed";
}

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

void HelperService::onRequest(quint64 connection, const QByteArray& line) {
    auto parsed = parseHelperRequest(line, m_options.interfaceName);
    if (auto* error = std::get_if<RequestError>(&parsed)) {
        qWarning().noquote() << "[Helper] Refused:" << error->message;
        m_server->reply(connection, QJsonDocument(failure(error->message, error->kind)).toJson(QJsonDocument::Compact));
        return;
    }
    enqueue([this, connection, request = std::get<HelperRequest>(std::move(parsed))]() -> QCoro::Task<> {
        const QJsonObject reply = co_await handle(connection, request);
        if (m_server)
            m_server->reply(connection, QJsonDocument(reply).toJson(QJsonDocument::Compact));
    });
}

void HelperService::onConnectionClosed(quint64 connection) {
    enqueue([this, connection]() -> QCoro::Task<> {
        if (m_owner != connection)
            co_return;
        m_owner.reset();
        qInfo().noquote() << "[Helper] Client gone: taking the tunnel down" << (m_armed ? "(block stays)" : "");
        co_await m_tunnel.bringDown();
        co_await applyFirewall(nullptr);
    });
}

QCoro::Task<QJsonObject> HelperService::bringUp(quint64 connection, WireGuardConfig config) {
    m_lastEndpoint = config.peer.endpoint;
    saveState();
    // With the kill switch armed the new endpoint must be let through before the handshake.
    QString error = co_await applyFirewall(&config);
    QLatin1StringView kind = Protocol::ErrorKind::firewall;
    if (error.isEmpty()) {
        error = co_await m_tunnel.bringUp(config);
        kind = Protocol::ErrorKind::tunnel;
    }
    if (!error.isEmpty()) {
        co_await applyFirewall(nullptr);
        co_return failure(error, kind);
    }
    m_owner = connection;
    co_return okReply();
}

QCoro::Task<QJsonObject> HelperService::status() {
    const TunnelStatus tunnel = co_await m_tunnel.status();
    QJsonObject reply = okReply();
    reply.insert(Protocol::Field::up, tunnel.up);
    reply.insert(Protocol::Field::armed, m_armed);
    reply.insert(Protocol::Field::rxBytes, QString::number(tunnel.rxBytes));
    reply.insert(Protocol::Field::txBytes, QString::number(tunnel.txBytes));
    // Empty when unreadable: the client must not take that for a silent server.
    reply.insert(Protocol::Field::latestHandshake,
                 tunnel.latestHandshake ? QString::number(*tunnel.latestHandshake) : QString());
    if (m_tunnel.current())
        reply.insert(Protocol::Field::endpoint, m_tunnel.current()->peer.endpoint.toString());
    co_return reply;
}

QCoro::Task<QJsonObject> HelperService::handle(quint64 connection, HelperRequest request) {
    if (auto* up = std::get_if<BringUpRequest>(&request))
        co_return co_await bringUp(connection, std::move(up->config));
    if (auto* change = std::get_if<SwitchPeerRequest>(&request)) {
        if (!m_tunnel.isUp())
            co_return failure(QStringLiteral("no tunnel is up to switch"), Protocol::ErrorKind::request);
        m_lastEndpoint = change->config.peer.endpoint;
        saveState();
        QString error = co_await applyFirewall(&change->config);
        QLatin1StringView kind = Protocol::ErrorKind::firewall;
        if (error.isEmpty()) {
            error = co_await m_tunnel.switchPeer(change->config);
            kind = Protocol::ErrorKind::tunnel;
        }
        if (!error.isEmpty()) {
            co_await applyFirewall(nullptr);
            co_return failure(error, kind);
        }
        m_owner = connection;
        co_return okReply();
    }
    if (std::holds_alternative<BringDownRequest>(request)) {
        m_owner.reset();
        co_await m_tunnel.bringDown();
        const QString error = co_await applyFirewall(nullptr);
        co_return error.isEmpty() ? okReply() : failure(error, Protocol::ErrorKind::firewall);
    }
    if (auto* killSwitch = std::get_if<KillSwitchRequest>(&request)) {
        m_armed = killSwitch->on;
        saveState();
        const QString error = co_await applyFirewall(m_tunnel.current() ? &*m_tunnel.current() : nullptr);
        qInfo().noquote() << "[Helper] Kill switch" << (m_armed ? "armed" : "off");
        co_return error.isEmpty() ? okReply() : failure(error, Protocol::ErrorKind::firewall);
    }
    if (std::holds_alternative<HelloRequest>(request))
        co_return helloReply(m_options.interfaceName);
    co_return co_await status();
}
