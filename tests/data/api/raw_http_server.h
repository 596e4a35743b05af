#pragma once
// A tiny HTTP/1.1 server on loopback for faults a real backend does not make on purpose: any status,
// charset or byte sequence, an answer that never comes, a connection dropped halfway. It records every
// complete request it received; the test decides, per request, what goes back.

#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <vector>

struct ReceivedRequest {
    QByteArray method;
    QByteArray target;                    // path and query, as sent
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};

class RawHttpServer {
public:
    /// Gets the request and its socket; writes (or withholds) the answer itself.
    using Handler = std::function<void(const ReceivedRequest&, QTcpSocket*)>;

    RawHttpServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    /// Answers every request with these raw bytes (status line, headers and body).
    void answerWith(QByteArray raw) {
        setHandler([raw](const ReceivedRequest&, QTcpSocket* socket) {
            socket->setProperty("answered", true);
            socket->write(raw);
            socket->disconnectFromHost();
        });
    }
    const std::vector<ReceivedRequest>& requests() const { return m_requests; }
    /// Connections that ended before an answerWith() answer went out, e.g. a client that gave up waiting.
    int closedWithoutAnswer() const { return m_closedWithoutAnswer; }

    static QByteArray answer(int status, const QByteArray& contentType, const QByteArray& body) {
        QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
        if (!contentType.isEmpty())
            raw += "Content-Type: " + contentType + "\r\n";
        raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        return raw;
    }

private:
    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (auto request = takeRequest(*buffer)) {
                    m_requests.push_back(*request);
                    if (m_handler)
                        m_handler(m_requests.back(), socket);
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                if (!socket->property("answered").toBool())
                    ++m_closedWithoutAnswer;
                socket->deleteLater();
            });
        }
    }

    static std::optional<ReceivedRequest> takeRequest(QByteArray& buffer) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return std::nullopt;
        ReceivedRequest request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            // Only the separator's blanks go; a trailing blank is part of the value ("Bearer ").
            QByteArray value = lines[i].mid(colon + 1);
            value.chop(value.endsWith('\r') ? 1 : 0);
            while (value.startsWith(' '))
                value.remove(0, 1);
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), value);
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return std::nullopt;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        return request;
    }

    QTcpServer m_server;
    Handler m_handler;
    std::vector<ReceivedRequest> m_requests;
    int m_closedWithoutAnswer = 0;
};
