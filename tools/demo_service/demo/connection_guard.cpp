/*
 * Guards each accepted socket before Qt HttpServer reads from it. A guard peeks at incoming bytes
 * and counts header bytes up to the blank line, then body bytes after it. It answers 431 or 413
 * and closes when a limit is passed, and aborts the socket after a stretch of silence.
 * GuardedTcpServer counts live sockets and refuses any connection past maxConnections. The guard
 * is a child of its socket, so it is destroyed together with it.
 */
#include "demo/connection_guard.h"

#include "demo/http_message.h"

#include <QTcpSocket>
#include <QTimer>

namespace demo {
namespace {

// Counts what arrives for the request being read; the count starts again once an answer goes out.
class ConnectionGuard final : public QObject {
public:
    // The idle interval is read once here, so a later change to idleTimeoutMs does not affect this
    // connection.
    ConnectionGuard(QTcpSocket* socket, std::shared_ptr<const ServiceLimits> limits)
        : QObject(socket), m_socket(socket), m_limits(std::move(limits)) {
        m_idle.setSingleShot(true);
        m_idle.setInterval(m_limits->idleTimeoutMs);
        connect(&m_idle, &QTimer::timeout, m_socket, &QTcpSocket::abort);
        // Connected before Qt HttpServer takes the socket, so this sees each chunk before it is read.
        connect(m_socket, &QTcpSocket::readyRead, this, &ConnectionGuard::inspect);
        // Any outgoing data is taken as the end of the current request, so the next request on a
        // keep-alive connection is measured from zero.
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
            m_header.clear();
            m_headerDone = false;
            m_body = 0;
            m_idle.start();
        });
        m_idle.start();
    }

private:
    // peek leaves the bytes in the socket buffer, so the HTTP server still reads everything that
    // arrives.
    void inspect() {
        m_idle.start();
        const QByteArray fresh = m_socket->peek(m_socket->bytesAvailable());
        if (!m_headerDone) {
            m_header += fresh;
            // Bytes after the blank line already belong to the body. For example, a 100-byte
            // buffer with the terminator at index 80 gives a body of 100 - 84 = 16 bytes.
            const qsizetype end = m_header.indexOf("\r\n\r\n");
            if (end < 0) {
                // Without a terminator the header keeps growing, and it is refused only once it
                // exceeds maxHeaderBytes (64 KiB by default).
                if (m_header.size() > m_limits->maxHeaderBytes)
                    refuse(431);
                return;
            }
            m_headerDone = true;
            m_body = m_header.size() - (end + 4);
            m_header.clear();
        } else {
            m_body += fresh.size();
        }
        if (m_body > m_limits->maxBodyBytes)
            refuse(413);
    }

    // The same JSON body serves both 431 and 413; only the status line differs.
    void refuse(int status) {
        const QByteArray body = R"({"status":"error","message":"Request too large","data":null})";
        m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                        "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
        // Closing drops what was received, so the server never sees the request.
        m_socket->close();
    }

    QTcpSocket* m_socket;
    std::shared_ptr<const ServiceLimits> m_limits;
    QTimer m_idle;
    QByteArray m_header;
    bool m_headerDone = false;
    qint64 m_body = 0;
};

} // namespace

GuardedTcpServer::GuardedTcpServer(std::shared_ptr<const ServiceLimits> limits, QObject* parent)
    : QTcpServer(parent), m_limits(std::move(limits)) {}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    // A socket that cannot take the descriptor, or one past the cap, is aborted and never queued
    // for the server. With the default 256, the 257th concurrent connection is refused.
    if (!socket->setSocketDescriptor(descriptor) || m_open >= m_limits->maxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_open;
    // The count is tied to the socket's destruction, not to its disconnect, so a closed socket
    // that is not yet deleted still counts against the cap.
    connect(socket, &QObject::destroyed, this, [this] { --m_open; });
    new ConnectionGuard(socket, m_limits);
    addPendingConnection(socket);
}

} // namespace demo
