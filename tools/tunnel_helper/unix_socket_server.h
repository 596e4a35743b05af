#pragma once
// A Unix stream socket that hands out request lines per connection. Qt Core only: plain sockets watched by
// QSocketNotifier, never a blocking call, so one client can never hold up another. A connection whose caller fails
// the check, or whose line grows past the limit, gets one error line and is closed. Each connection is bounded:
// a few unanswered requests at most (reading pauses until they are answered) and a bounded backlog of replies (a
// client that does not read them is dropped). Connections are capped per user and in all; when descriptors run
// out, accepting pauses for a moment instead of spinning.

#include "log_limiter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/types.h>

class QSocketNotifier;

struct SocketServerLimits {
    int maxConnections = 256;
    int maxConnectionsPerUser = 16;
    /// Requests of one connection taken in before the first of them is answered.
    int maxUnansweredRequests = 4;
    /// Replies a connection has not read yet (beyond what the kernel holds) before it is dropped.
    qsizetype maxUnreadReplyBytes = 64 * 1024;
    int acceptPauseMs = 200;
};

class UnixSocketServer : public QObject {
    Q_OBJECT
public:
    UnixSocketServer(QString path, std::optional<gid_t> group, QString groupName, QObject* parent = nullptr,
                     SocketServerLimits limits = {});
    ~UnixSocketServer() override;

    /// Error text, or empty when listening. A stale socket file at the path is replaced.
    QString listen();
    /// The answer to the connection's oldest unanswered request.
    void reply(quint64 connection, const QByteArray& line);
    /// The kernel's credentials of the connection's peer, taken when it connected; nothing for a closed one.
    std::optional<ucred> peerOf(quint64 connection) const;
    /// Logs why something was refused, a few lines per ten seconds at most.
    void logRefusal(const QString& reason);

signals:
    void requestReceived(quint64 connection, const QByteArray& line);
    void connectionClosed(quint64 connection);

private:
    struct Connection {
        int fd = -1;
        uid_t uid = 0;
        pid_t pid = 0;
        QByteArray buffer;
        QByteArray unsent;
        int unanswered = 0;
        bool resumeQueued = false;
        std::unique_ptr<QSocketNotifier> reader;
        std::unique_ptr<QSocketNotifier> writer;
    };

    void acceptPending();
    void pauseAccepting();
    void readFrom(quint64 id);
    /// Hands out the complete lines already read, as far as the connection's allowance goes.
    void takeLines(quint64 id);
    /// After an answer freed the allowance: the lines already read, then reading again.
    void resume(quint64 id);
    void flush(quint64 id);
    void refuse(int fd, const QString& reason);
    void refuseOversized(quint64 id);
    void close(quint64 id);
    int connectionsOf(uid_t uid) const;

    QString m_path;
    std::optional<gid_t> m_group;
    QString m_groupName;
    SocketServerLimits m_limits;
    int m_listenFd = -1;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    QTimer m_acceptPause;
    QHash<quint64, std::shared_ptr<Connection>> m_connections;
    quint64 m_nextId = 1;
    LogLimiter m_refusalLog{10, 10000};
    QElapsedTimer m_uptime;
};

/// One JSON reply line: {"ok":false,"error":...}.
QByteArray errorReply(const QString& message);
