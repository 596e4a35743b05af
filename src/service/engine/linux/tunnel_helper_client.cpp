#include "service/engine/linux/tunnel_helper_client.h"

#include "core/tunnel_helper_protocol.h"
#include "core/clock.h"
#include "core/signal_latch.h"

#include <QJsonDocument>
#include <QPointer>

namespace Protocol = TunnelHelperProtocol;

namespace {
// Bring-up with wireguard-go and the firewall takes a few seconds at most; past this the helper is stuck.
constexpr Millis kReplyLimit{30000};
constexpr Millis kConnectLimit{3000};
} // namespace

TunnelHelperClient::TunnelHelperClient(Clock& clock, QString socketPath, QString interfaceName, QObject* parent)
    : QObject(parent), m_clock(clock), m_socketPath(std::move(socketPath)), m_interfaceName(std::move(interfaceName)) {}

TunnelHelperClient::~TunnelHelperClient() = default;

QCoro::Task<HelperReply> TunnelHelperClient::bringUp(QString config) {
    return send(QJsonObject{{QString(Protocol::Field::command), QString(Protocol::Command::up)},
                            {QString(Protocol::Field::interfaceName), m_interfaceName},
                            {QString(Protocol::Field::config), config}});
}

QCoro::Task<HelperReply> TunnelHelperClient::switchPeer(QString config) {
    return send(QJsonObject{{QString(Protocol::Field::command), QString(Protocol::Command::switchPeer)},
                            {QString(Protocol::Field::interfaceName), m_interfaceName},
                            {QString(Protocol::Field::config), config}});
}

QCoro::Task<HelperReply> TunnelHelperClient::bringDown() {
    return send(QJsonObject{{QString(Protocol::Field::command), QString(Protocol::Command::down)},
                            {QString(Protocol::Field::interfaceName), m_interfaceName}});
}

QCoro::Task<HelperReply> TunnelHelperClient::setKillSwitch(bool on, bool allowLocalNetwork) {
    return send(QJsonObject{{QString(Protocol::Field::command), QString(Protocol::Command::killSwitch)},
                            {QString(Protocol::Field::on), on},
                            {QString(Protocol::Field::allowLocalNetwork), allowLocalNetwork}});
}

QCoro::Task<HelperReply> TunnelHelperClient::status() {
    return send(QJsonObject{{QString(Protocol::Field::command), QString(Protocol::Command::status)},
                            {QString(Protocol::Field::interfaceName), m_interfaceName}});
}

void TunnelHelperClient::disconnectFromHelper() {
    m_socket.abort();
}

QCoro::Task<HelperReply> TunnelHelperClient::send(QJsonObject request) {
    const QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
    auto previous = m_lastInLine;
    auto mine = std::make_shared<SignalLatch>();
    m_lastInLine = mine;
    if (previous)
        co_await previous->wait();
    const HelperReply reply = co_await exchange(line);
    mine->release();
    co_return reply;
}

QCoro::Task<HelperReply> TunnelHelperClient::exchange(QByteArray line) {
    HelperReply reply;
    // The engine, and this client with it, can be gone when a wait ends (a test world or the process closing).
    QPointer<TunnelHelperClient> self(this);
    if (m_socket.state() != QLocalSocket::ConnectedState) {
        m_socket.abort();
        m_socket.connectToServer(m_socketPath, QIODevice::ReadWrite);
        const qint64 deadline = m_clock.elapsedMs() + kConnectLimit.count();
        while (m_socket.state() == QLocalSocket::ConnectingState && m_clock.elapsedMs() < deadline) {
            co_await socketEvent(Millis(deadline - m_clock.elapsedMs()));
            if (!self) {
                reply.error = QStringLiteral("the client closed");
                co_return reply;
            }
        }
        const bool connected = m_socket.state() == QLocalSocket::ConnectedState;
        if (!connected) {
            reply.error = QStringLiteral("the tunnel helper is not reachable at %1 (%2)")
                              .arg(m_socketPath, m_socket.errorString());
            co_return reply;
        }
    }
    m_socket.write(line);
    const std::optional<QByteArray> answer = co_await readLine();
    if (!self) {
        reply.error = QStringLiteral("the client closed");
        co_return reply;
    }
    if (!answer) {
        // A late answer would be taken for the next request's: start over on a new connection.
        m_socket.abort();
        reply.error = QStringLiteral("the tunnel helper did not answer");
        co_return reply;
    }
    reply.body = QJsonDocument::fromJson(*answer).object();
    reply.ok = reply.body.value(Protocol::Field::ok).toBool();
    if (!reply.ok)
        reply.error = reply.body.value(Protocol::Field::error).toString(QStringLiteral("unreadable answer"));
    co_return reply;
}

QCoro::Task<std::optional<QByteArray>> TunnelHelperClient::readLine() {
    QPointer<TunnelHelperClient> self(this);
    const qint64 deadline = m_clock.elapsedMs() + kReplyLimit.count();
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
    connect(timer.get(), &ClockTimer::timeout, &latch, &SignalLatch::release);
    connect(&m_socket, &QLocalSocket::connected, &latch, &SignalLatch::release);
    connect(&m_socket, &QLocalSocket::readyRead, &latch, &SignalLatch::release);
    connect(&m_socket, &QLocalSocket::disconnected, &latch, &SignalLatch::release);
    connect(&m_socket, &QLocalSocket::errorOccurred, &latch, &SignalLatch::release);
    timer->start(limit);
    co_await latch.wait();
}
