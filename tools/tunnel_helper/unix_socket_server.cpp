#include "unix_socket_server.h"

#include "caller_check.h"

#include "core/tunnel_helper_protocol.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Protocol = TunnelHelperProtocol;

QByteArray errorReply(const QString& message) {
    return QJsonDocument(QJsonObject{{QString(Protocol::Field::ok), false}, {QString(Protocol::Field::error), message}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

UnixSocketServer::UnixSocketServer(QString path, std::optional<gid_t> group, QString groupName, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_group(group), m_groupName(std::move(groupName)) {}

UnixSocketServer::~UnixSocketServer() {
    for (const auto& connection : std::as_const(m_connections))
        ::close(connection->fd);
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        QFile::remove(m_path);
    }
}

QString UnixSocketServer::listen() {
    const QByteArray path = QFile::encodeName(m_path);
    sockaddr_un address{};
    if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return QStringLiteral("socket path too long: ") + m_path;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));

    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return QStringLiteral("socket: ") + QString::fromLocal8Bit(std::strerror(errno));
    ::unlink(path.constData());
    // Nobody but root may connect until the group and mode below are in place.
    const mode_t previous = ::umask(0177);
    const int bound = ::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::umask(previous);
    if (bound != 0 || ::listen(m_listenFd, 16) != 0)
        return QStringLiteral("cannot listen on %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    if (m_group && (::chown(path.constData(), 0, *m_group) != 0 || ::chmod(path.constData(), 0660) != 0))
        qWarning().noquote() << "[Helper] Socket group could not be set; only root can connect";

    m_listenNotifier = std::make_unique<QSocketNotifier>(m_listenFd, QSocketNotifier::Read);
    connect(m_listenNotifier.get(), &QSocketNotifier::activated, this, &UnixSocketServer::acceptPending);
    return QString();
}

void UnixSocketServer::refuse(int fd, const QString& reason) {
    qWarning().noquote() << "[Helper] Refused:" << reason;
    const QByteArray line = errorReply(reason);
    (void)::send(fd, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL);
    ::close(fd);
}

void UnixSocketServer::acceptPending() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const QString refusal = checkCaller(fd, m_group, m_groupName);
        if (!refusal.isEmpty()) {
            refuse(fd, refusal);
            continue;
        }
        const quint64 id = m_nextId++;
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection->notifier.get(), &QSocketNotifier::activated, this, [this, id] { readFrom(id); });
        m_connections.insert(id, connection);
    }
}

void UnixSocketServer::readFrom(quint64 id) {
    const auto connection = m_connections.value(id);
    if (!connection)
        return;
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::recv(connection->fd, chunk, sizeof(chunk), 0);
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
            close(id);
            return;
        }
        if (count < 0)
            break;
        connection->buffer.append(chunk, count);
        qsizetype newline;
        while ((newline = connection->buffer.indexOf('\n')) >= 0) {
            const QByteArray line = connection->buffer.left(newline);
            connection->buffer.remove(0, newline + 1);
            if (line.size() > Protocol::maxMessageBytes) {
                refuseOversized(id);
                return;
            }
            emit requestReceived(id, line);
            if (!m_connections.contains(id))
                return;
        }
        if (connection->buffer.size() > Protocol::maxMessageBytes) {
            refuseOversized(id);
            return;
        }
    }
}

void UnixSocketServer::refuseOversized(quint64 id) {
    reply(id,
          errorReply(QStringLiteral("message larger than %1 bytes refused").arg(Protocol::maxMessageBytes)).trimmed());
    qWarning().noquote() << "[Helper] Refused an oversized message";
    close(id);
}

void UnixSocketServer::reply(quint64 connection, const QByteArray& line) {
    const auto target = m_connections.value(connection);
    if (!target)
        return;
    QByteArray data = line;
    data.append('\n');
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t count =
            ::send(target->fd, data.constData() + sent, static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
        if (count <= 0) {
            if (count < 0 && errno == EAGAIN)
                continue;
            return;
        }
        sent += count;
    }
}

void UnixSocketServer::close(quint64 id) {
    const auto connection = m_connections.take(id);
    if (!connection)
        return;
    connection->notifier->setEnabled(false);
    ::close(connection->fd);
    emit connectionClosed(id);
}
