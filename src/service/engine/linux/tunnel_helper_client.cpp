/*
 * Talks to the tunnel helper over a local socket, one JSON object per line each way, and turns
 * each answer into a HelperReply with a failure kind. Each public command goes through send, which
 * queues calls so only one request is on the wire at a time. exchange then opens the connection on
 * demand with a hello that learns the helper's interface name, and roundTrip and readLine carry
 * the request and its answer. Every wait is bounded by the clock through socketEvent, and a
 * missing answer aborts the socket, so the next request starts on a fresh connection.
 */
#include "service/engine/linux/tunnel_helper_client.h"

#include "core/tunnel_helper_protocol.h"
#include "core/clock.h"
#include "core/signal_latch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace Protocol = TunnelHelperProtocol;

namespace {
// Bring-up with wireguard-go and the firewall takes a few seconds at most; past this the helper is stuck.
constexpr Millis kReplyLimit{30000};
// A connect still pending after this long counts as an unreachable helper.
constexpr Millis kConnectLimit{3000};

// Builds a reply that carries only a failure kind and its error text.
HelperReply failed(HelperFailure failure, const QString& error) {
    HelperReply reply;
    reply.failure = failure;
    reply.error = error;
    return reply;
}
} // namespace

TunnelHelperClient::TunnelHelperClient(Clock& clock, QString socketPath, QString requiredInterface, QObject* parent)
    : QObject(parent), m_clock(clock), m_socketPath(std::move(socketPath)),
      m_requiredInterface(std::move(requiredInterface)) {}

TunnelHelperClient::~TunnelHelperClient() = default;

// The last argument of send says whether the request carries the interface name learned at hello:
// up, switch, down and status name it, while the kill switch and split tunnel requests do not.
QCoro::Task<HelperReply> TunnelHelperClient::bringUp(QString config) {
    return send(QJsonObject{{QString(Protocol::Field::command), QString(Protocol::Command::up)},
                            {QString(Protocol::Field::config), config}},
                true);
}

QCoro::Task<HelperReply> TunnelHelperClient::switchPeer(QString config) {
    return send(QJsonObject{{QString(Protocol::Field::command), QString(Protocol::Command::switchPeer)},
                            {QString(Protocol::Field::config), config}},
                true);
}

QCoro::Task<HelperReply> TunnelHelperClient::bringDown() {
    return send(QJsonObject{{QString(Protocol::Field::command), QString(Protocol::Command::down)}}, true);
}

QCoro::Task<HelperReply> TunnelHelperClient::setKillSwitch(bool on, bool allowLocalNetwork) {
    return send(QJsonObject{{QString(Protocol::Field::command), QString(Protocol::Command::killSwitch)},
                            {QString(Protocol::Field::on), on},
                            {QString(Protocol::Field::allowLocalNetwork), allowLocalNetwork}},
                false);
}

// Process ids go as a JSON array of numbers, and apps and ranges as arrays of strings.
QCoro::Task<HelperReply> TunnelHelperClient::setSplitTunnel(QStringList apps, QStringList ranges, QList<qint64> pids) {
    QJsonArray processes;
    for (const qint64 pid : pids)
        processes.append(pid);
    return send(QJsonObject{{QString(Protocol::Field::command), QString(Protocol::Command::splitTunnel)},
                            {QString(Protocol::Field::apps), QJsonArray::fromStringList(apps)},
                            {QString(Protocol::Field::ranges), QJsonArray::fromStringList(ranges)},
                            {QString(Protocol::Field::pids), processes}},
                false);
}

QCoro::Task<HelperReply> TunnelHelperClient::status() {
    return send(QJsonObject{{QString(Protocol::Field::command), QString(Protocol::Command::status)}}, true);
}

// Aborting drops the connection at once; the next request opens a new one with a fresh hello.
void TunnelHelperClient::disconnectFromHelper() {
    m_socket.abort();
}

// Chains requests through latches: each call takes the place of the last in line and waits until
// that one releases, so a request is written only after the previous reply came back. For example,
// with A running, B waits on A's latch and C waits on B's, so C never overtakes B.
QCoro::Task<HelperReply> TunnelHelperClient::send(QJsonObject request, bool namesInterface) {
    auto previous = m_lastInLine;
    auto mine = std::make_shared<SignalLatch>();
    m_lastInLine = mine;
    if (previous)
        co_await previous->wait();
    const HelperReply reply = co_await exchange(std::move(request), namesInterface);
    // Released whatever the outcome, so a failed request never stalls the ones behind it.
    mine->release();
    co_return reply;
}

QCoro::Task<HelperReply> TunnelHelperClient::exchange(QJsonObject request, bool namesInterface) {
    // The engine, and this client with it, can be gone when a wait ends (a test world or the process closing).
    QPointer<TunnelHelperClient> self(this);
    // A dropped or never opened socket is reopened here, so the interface name is known before any
    // request that names it.
    if (m_socket.state() != QLocalSocket::ConnectedState) {
        const HelperReply opened = co_await openConnection();
        if (!self || !opened.ok)
            co_return opened;
    }
    if (namesInterface)
        request.insert(Protocol::Field::interfaceName, m_interfaceName);
    co_return co_await roundTrip(request);
}

QCoro::Task<HelperReply> TunnelHelperClient::openConnection() {
    HelperReply reply;
    QPointer<TunnelHelperClient> self(this);
    // Clears any half-open or failed state before the new connect.
    m_socket.abort();
    m_socket.connectToServer(m_socketPath, QIODevice::ReadWrite);
    const qint64 deadline = m_clock.elapsedMs() + kConnectLimit.count();
    // Waits in slices bounded by the time left: any socket signal or the timer ends a slice, then
    // the state is checked again.
    while (m_socket.state() == QLocalSocket::ConnectingState && m_clock.elapsedMs() < deadline) {
        co_await socketEvent(Millis(deadline - m_clock.elapsedMs()));
        if (!self) {
            reply.error = QStringLiteral("the client closed");
            co_return reply;
        }
    }
    if (m_socket.state() != QLocalSocket::ConnectedState) {
        reply = failed(
            HelperFailure::Unreachable,
            QStringLiteral("the tunnel helper is not reachable at %1 (%2)").arg(m_socketPath, m_socket.errorString()));
        m_socket.abort();
        co_return reply;
    }
    // The helper names the interface it manages; the client never guesses it from a setting of its own.
    QJsonObject hello;
    hello.insert(Protocol::Field::command, QString(Protocol::Command::hello));
    reply = co_await roundTrip(hello);
    // A hello that fails leaves the socket closed, so the next request starts over.
    if (!self || !reply.ok) {
        if (self)
            m_socket.abort();
        co_return reply;
    }
    const QString named = reply.body.value(Protocol::Field::interfaceName).toString();
    if (named.isEmpty()) {
        m_socket.abort();
        reply = failed(HelperFailure::Refused, QStringLiteral("the tunnel helper named no interface"));
        co_return reply;
    }
    // An empty required interface accepts whatever the helper names; otherwise a different name
    // refuses the connection.
    if (!m_requiredInterface.isEmpty() && m_requiredInterface != named) {
        m_socket.abort();
        reply = failed(HelperFailure::InterfaceMismatch,
                       QStringLiteral("this client is set to the interface \"%1\" (KORVANE_TUNNEL_INTERFACE) but the "
                                      "tunnel helper manages \"%2\"")
                           .arg(m_requiredInterface, named));
        co_return reply;
    }
    m_interfaceName = named;
    co_return reply;
}

QCoro::Task<HelperReply> TunnelHelperClient::roundTrip(const QJsonObject& request) {
    HelperReply reply;
    QPointer<TunnelHelperClient> self(this);
    // One compact JSON object per line, matching the line the helper sends back.
    m_socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    const std::optional<QByteArray> answer = co_await readLine();
    if (!self) {
        reply.error = QStringLiteral("the client closed");
        co_return reply;
    }
    if (!answer) {
        // A late answer would be taken for the next request's: start over on a new connection.
        m_socket.abort();
        reply.failure = HelperFailure::NoAnswer;
        reply.error = QStringLiteral("the tunnel helper did not answer");
        co_return reply;
    }
    // An answer that is not a JSON object reads as an empty body, so ok is false and the error
    // falls back to the default text.
    reply.body = QJsonDocument::fromJson(*answer).object();
    reply.ok = reply.body.value(Protocol::Field::ok).toBool();
    if (reply.ok)
        co_return reply;
    reply.error = reply.body.value(Protocol::Field::error).toString(QStringLiteral("unreadable answer"));
    const QString kind = reply.body.value(Protocol::Field::errorKind).toString();
    // Only the three known error kinds map to their own failures; an absent or unknown kind counts
    // as a refusal.
    if (kind == Protocol::ErrorKind::config)
        reply.failure = HelperFailure::Config;
    else if (kind == Protocol::ErrorKind::firewall)
        reply.failure = HelperFailure::Firewall;
    else if (kind == Protocol::ErrorKind::tunnel)
        reply.failure = HelperFailure::Tunnel;
    else
        reply.failure = HelperFailure::Refused;
    co_return reply;
}

QCoro::Task<std::optional<QByteArray>> TunnelHelperClient::readLine() {
    QPointer<TunnelHelperClient> self(this);
    const qint64 deadline = m_clock.elapsedMs() + kReplyLimit.count();
    // The reply limit counts from the first call, not from each event, and a closed socket ends
    // the wait at once.
    while (!m_socket.canReadLine()) {
        const qint64 left = deadline - m_clock.elapsedMs();
        if (m_socket.state() != QLocalSocket::ConnectedState || left <= 0)
            co_return std::nullopt;
        co_await socketEvent(Millis(left));
        if (!self)
            co_return std::nullopt;
    }
    co_return m_socket.readLine().trimmed();
}

QCoro::Task<> TunnelHelperClient::socketEvent(Millis limit) {
    // Every wait ends on the clock at the latest, also when this client is gone and its socket with it.
    SignalLatch latch;
    std::unique_ptr<ClockTimer> timer = m_clock.createTimer();
    timer->setSingleShot(true);
    // Either the timeout or any of the socket's connect, data, disconnect or error signals ends
    // the wait.
    connect(timer.get(), &ClockTimer::timeout, &latch, &SignalLatch::release);
    connect(&m_socket, &QLocalSocket::connected, &latch, &SignalLatch::release);
    connect(&m_socket, &QLocalSocket::readyRead, &latch, &SignalLatch::release);
    connect(&m_socket, &QLocalSocket::disconnected, &latch, &SignalLatch::release);
    connect(&m_socket, &QLocalSocket::errorOccurred, &latch, &SignalLatch::release);
    timer->start(limit);
    co_await latch.wait();
}
