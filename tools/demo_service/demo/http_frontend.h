#pragma once
// The socket side of the demo service: turns Qt HttpServer requests into HttpRequest values and writes
// HttpReply values back, possibly later or never (fault injection), which is why it works on the socket itself.

#include "demo/http_message.h"

#include <QAbstractHttpServer>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

namespace demo {

class HttpFrontend final : public QAbstractHttpServer {
    Q_OBJECT
public:
    using RequestHandler = std::function<void(const HttpRequest& request, QPointer<QTcpSocket> socket)>;

    explicit HttpFrontend(RequestHandler handler, QObject* parent = nullptr);

    /// Writes `reply` as a complete HTTP/1.1 answer; does nothing when the socket is gone.
    static void send(const QPointer<QTcpSocket>& socket, const HttpRequest& request, const HttpReply& reply);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    RequestHandler m_handler;
};

} // namespace demo
