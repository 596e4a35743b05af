#pragma once
// A Unix stream socket that hands out request lines per connection. Qt Core only: plain sockets watched by
// QSocketNotifier. A connection whose caller fails the check, or whose line grows past the limit, gets one error
// line and is closed.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <sys/types.h>

class QSocketNotifier;

class UnixSocketServer : public QObject {
    Q_OBJECT
public:
    UnixSocketServer(QString path, std::optional<gid_t> group, QString groupName, QObject* parent = nullptr);
    ~UnixSocketServer() override;

    /// Error text, or empty when listening. A stale socket file at the path is replaced.
    QString listen();
    void reply(quint64 connection, const QByteArray& line);

signals:
    void requestReceived(quint64 connection, const QByteArray& line);
    void connectionClosed(quint64 connection);

private:
    struct Connection {
        int fd = -1;
        QByteArray buffer;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    void acceptPending();
    void readFrom(quint64 id);
    void refuse(int fd, const QString& reason);
    void refuseOversized(quint64 id);
    void close(quint64 id);

    QString m_path;
    std::optional<gid_t> m_group;
    QString m_groupName;
    int m_listenFd = -1;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    QHash<quint64, std::shared_ptr<Connection>> m_connections;
    quint64 m_nextId = 1;
};

/// One JSON reply line: {"ok":false,"error":...}.
QByteArray errorReply(const QString& message);
