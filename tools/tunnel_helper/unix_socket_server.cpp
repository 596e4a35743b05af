/*
 * Listens on a Unix stream socket and serves local clients with newline-framed requests and
 * replies. acceptPending admits each caller that passes checkCaller and the total and per-user
 * caps, then readFrom and takeLines cut its bytes into lines, each emitted as requestReceived.
 * reply() queues the answer, which flush writes as the socket drains. Connections live in
 * m_connections under ids that only grow, and callbacks look the id up again, since any emit or
 * flush may close it. Reading stops while a client has maxUnansweredRequests outstanding and
 * resumes once replies bring it below; listen() must succeed before accepting can be triggered.
 */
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

// The same framing as the replies: one compact JSON object with ok false and the message, ended by
// a newline.
QByteArray errorReply(const QString& message) {
    return QJsonDocument(QJsonObject{{QString(Protocol::Field::ok), false}, {QString(Protocol::Field::error), message}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

UnixSocketServer::UnixSocketServer(QString path, std::optional<gid_t> group, QString groupName, QObject* parent,
                                   SocketServerLimits limits)
    : QObject(parent), m_path(std::move(path)), m_group(group), m_groupName(std::move(groupName)), m_limits(limits) {
    m_uptime.start();
    m_acceptPause.setSingleShot(true);
    // After a pause the backlog is drained at once rather than waiting for the next notification.
    connect(&m_acceptPause, &QTimer::timeout, this, [this] {
        m_listenNotifier->setEnabled(true);
        acceptPending();
    });
}

UnixSocketServer::~UnixSocketServer() {
    for (const auto& connection : std::as_const(m_connections))
        ::close(connection->fd);
    // The socket file is removed only when a listening descriptor was made.
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        QFile::remove(m_path);
    }
}

QString UnixSocketServer::listen() {
    const QByteArray path = QFile::encodeName(m_path);
    sockaddr_un address{};
    // sun_path is zero-filled, so the path must leave one byte for the terminating NUL: with a
    // 108-byte sun_path, 107 bytes pass and 108 are refused.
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
    // Under the 0177 mask the socket file is made readable and writable by its owner alone; the
    // old mask comes back right after bind.
    const int bound = ::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::umask(previous);
    // errno is read before anything else can change it; the backlog holds 64 pending connections.
    if (bound != 0 || ::listen(m_listenFd, 64) != 0)
        return QStringLiteral("cannot listen on %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    // Without a group, or when chown or chmod fails, the file stays as bound and only root can
    // connect; this is logged, not fatal.
    if (m_group && (::chown(path.constData(), 0, *m_group) != 0 || ::chmod(path.constData(), 0660) != 0))
        qWarning().noquote() << "[Helper] Socket group could not be set; only root can connect";

    m_listenNotifier = std::make_unique<QSocketNotifier>(m_listenFd, QSocketNotifier::Read);
    connect(m_listenNotifier.get(), &QSocketNotifier::activated, this, &UnixSocketServer::acceptPending);
    return QString();
}

void UnixSocketServer::logRefusal(const QString& reason) {
    // The uptime in milliseconds is the limiter's clock; a count of suppressed refusals is logged
    // before the next one that is admitted.
    const LogLimiter::Verdict verdict = m_refusalLog.admit(m_uptime.elapsed());
    if (verdict.suppressedBefore > 0)
        qWarning().noquote() << "[Helper]" << verdict.suppressedBefore << "more refusals were not logged";
    if (verdict.log)
        qWarning().noquote() << "[Helper] Refused:" << reason;
}

// The descriptor never enters m_connections: one nonblocking send of the reason, with MSG_NOSIGNAL
// so a gone peer raises no SIGPIPE, then it is closed whatever the send did.
void UnixSocketServer::refuse(int fd, const QString& reason) {
    logRefusal(reason);
    const QByteArray line = errorReply(reason);
    (void)::send(fd, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

// A linear count over all connections, run once per accepted caller.
int UnixSocketServer::connectionsOf(uid_t uid) const {
    int count = 0;
    for (const auto& connection : m_connections)
        count += connection->uid == uid ? 1 : 0;
    return count;
}

void UnixSocketServer::pauseAccepting() {
    // Out of descriptors: the listening socket stays readable, so waiting on it again at once would spin.
    qWarning().noquote() << "[Helper] Out of descriptors; accepting paused for" << m_limits.acceptPauseMs << "ms";
    m_listenNotifier->setEnabled(false);
    m_acceptPause.start(m_limits.acceptPauseMs);
}

void UnixSocketServer::acceptPending() {
    for (;;) {
        // The loop runs until accept4 fails: EAGAIN just ends it, descriptor or memory shortage
        // pauses accepting, and other errors end it without a pause.
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                pauseAccepting();
            return;
        }
        // The caller check comes first; only accepted callers are counted against the caps.
        const QString refusal = checkCaller(fd, m_group, m_groupName);
        if (!refusal.isEmpty()) {
            refuse(fd, refusal);
            continue;
        }
        struct ucred credentials {};
        socklen_t length = sizeof(credentials);
        (void)getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length);
        // Root is not capped per user: the owner's own tools always get in while the total allows.
        if (m_connections.size() >= m_limits.maxConnections ||
            (credentials.uid != 0 && connectionsOf(credentials.uid) >= m_limits.maxConnectionsPerUser)) {
            refuse(fd, QStringLiteral("too many connections from uid %1").arg(credentials.uid));
            continue;
        }
        // Ids are not reused, so a queued lambda for a closed connection finds nothing.
        const quint64 id = m_nextId++;
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        connection->uid = credentials.uid;
        connection->pid = credentials.pid;
        connection->reader = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connection->writer = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        // The write notifier stays off until flush leaves unsent bytes; on a writable socket it
        // would fire continuously.
        connection->writer->setEnabled(false);
        // The lambdas capture the id, not the connection, so a closed connection is simply not
        // found.
        connect(connection->reader.get(), &QSocketNotifier::activated, this, [this, id] { readFrom(id); });
        connect(connection->writer.get(), &QSocketNotifier::activated, this, [this, id] { flush(id); });
        m_connections.insert(id, connection);
    }
}

std::optional<ucred> UnixSocketServer::peerOf(quint64 connection) const {
    // The stored credentials, taken at accept; nullopt once the connection is closed.
    const auto found = m_connections.value(connection);
    if (!found)
        return std::nullopt;
    ucred credentials{};
    credentials.uid = found->uid;
    credentials.pid = found->pid;
    return credentials;
}

void UnixSocketServer::readFrom(quint64 id) {
    const auto connection = m_connections.value(id);
    if (!connection)
        return;
    char chunk[4096];
    // Reads only while the connection may hand out more requests and has no oversized line pending.
    while (connection->unanswered < m_limits.maxUnansweredRequests &&
           connection->buffer.size() <= Protocol::maxMessageBytes) {
        const ssize_t count = ::recv(connection->fd, chunk, sizeof(chunk), 0);
        // Zero is the peer's orderly shutdown; every error but would-block and interruption closes
        // the connection.
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close(id);
            return;
        }
        if (count < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        connection->buffer.append(chunk, count);
        // takeLines emits requests whose slots may close the connection, so it is checked before
        // the loop goes on.
        takeLines(id);
        if (!m_connections.contains(id))
            return;
    }
    // A line longer than the limit with no newline yet can only grow, so it is refused now; a full
    // buffer with a newline waits for replies.
    if (connection->buffer.size() > Protocol::maxMessageBytes && connection->buffer.indexOf('\n') < 0) {
        refuseOversized(id);
        return;
    }
    // With the limit reached the reader stays off; reply() turns it back on through resume().
    connection->reader->setEnabled(connection->unanswered < m_limits.maxUnansweredRequests);
}

void UnixSocketServer::takeLines(quint64 id) {
    const auto connection = m_connections.value(id);
    qsizetype newline;
    // With a limit of 1 and buffer "a\nbb\nc", only "a" is emitted; "bb\nc" waits for the reply.
    while (connection->unanswered < m_limits.maxUnansweredRequests &&
           (newline = connection->buffer.indexOf('\n')) >= 0) {
        const QByteArray line = connection->buffer.left(newline);
        connection->buffer.remove(0, newline + 1);
        // A too-long line closes the connection even when shorter lines follow in the buffer.
        if (line.size() > Protocol::maxMessageBytes) {
            refuseOversized(id);
            return;
        }
        ++connection->unanswered;
        // A slot may reply at once, lowering unanswered, or close the connection.
        emit requestReceived(id, line);
        if (!m_connections.contains(id))
            return;
    }
}

// The id must be live: callers check it before calling.
void UnixSocketServer::refuseOversized(quint64 id) {
    const auto connection = m_connections.value(id);
    const QByteArray line =
        errorReply(QStringLiteral("message larger than %1 bytes refused").arg(Protocol::maxMessageBytes));
    (void)::send(connection->fd, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    logRefusal(QStringLiteral("an oversized message"));
    close(id);
}

void UnixSocketServer::reply(quint64 connection, const QByteArray& line) {
    const auto target = m_connections.value(connection);
    if (!target)
        return;
    target->unsent.append(line);
    target->unsent.append('\n');
    // Clamped at zero, so a reply without a pending request cannot drive the count negative.
    target->unanswered = std::max(0, target->unanswered - 1);
    // flush may close the connection, hence the check after it.
    flush(connection);
    if (!m_connections.contains(connection))
        return;
    if (!target->reader->isEnabled() && target->unanswered < m_limits.maxUnansweredRequests && !target->resumeQueued) {
        // Queued, never from here: an answer given at once to a line taken in resume() would recurse once per
        // line already read.
        target->resumeQueued = true;
        QMetaObject::invokeMethod(
            this, [this, connection] { resume(connection); }, Qt::QueuedConnection);
    }
}

void UnixSocketServer::resume(quint64 id) {
    const auto connection = m_connections.value(id);
    if (!connection)
        return;
    // Cleared before takeLines, so a reply given during it can queue another resume.
    connection->resumeQueued = false;
    takeLines(id);
    if (m_connections.contains(id) && connection->unanswered < m_limits.maxUnansweredRequests)
        connection->reader->setEnabled(true);
}

void UnixSocketServer::flush(quint64 id) {
    const auto connection = m_connections.value(id);
    if (!connection)
        return;
    // Partial sends remove only the bytes sent; would-block leaves the rest for the write
    // notifier.
    while (!connection->unsent.isEmpty()) {
        const ssize_t count = ::send(connection->fd, connection->unsent.constData(),
                                     static_cast<size_t>(connection->unsent.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (count <= 0) {
            close(id);
            return;
        }
        connection->unsent.remove(0, count);
    }
    // Checked after writing what the socket took: a client whose unsent replies still exceed the
    // limit is dropped.
    if (connection->unsent.size() > m_limits.maxUnreadReplyBytes) {
        logRefusal(QStringLiteral("a client that does not read its replies (uid %1); dropped").arg(connection->uid));
        close(id);
        return;
    }
    connection->writer->setEnabled(!connection->unsent.isEmpty());
}

void UnixSocketServer::close(quint64 id) {
    // Taken out of the map first, so anything run from connectionClosed no longer finds it; the
    // notifiers are off before the descriptor is closed.
    const auto connection = m_connections.take(id);
    if (!connection)
        return;
    connection->reader->setEnabled(false);
    connection->writer->setEnabled(false);
    ::close(connection->fd);
    emit connectionClosed(id);
}
