/*
 * Adapts Qt HttpServer to the service's own request and reply types. Each QHttpServerRequest
 * becomes an HttpRequest with a method name, a path without its leading slash and lower-cased
 * header names, and goes to one handler together with a guarded socket pointer. send writes a raw
 * HTTP/1.1 response and honours a client's request to close the connection.
 */
#include "demo/http_frontend.h"

#include <QHttpServerRequest>

namespace demo {
namespace {

QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    // Methods without their own name here reach the handler as "OTHER".
    default:
        return "OTHER";
    }
}

// "/api/x" becomes "api/x". Header names are lower-cased, and for a repeated name the later value
// replaces the earlier one.
HttpRequest toRequest(const QHttpServerRequest& source) {
    HttpRequest request;
    request.method = methodName(source.method());
    request.path = source.url().path();
    if (request.path.startsWith(QLatin1Char('/')))
        request.path.remove(0, 1);
    request.query = source.query();
    for (const auto& [name, value] : source.headers())
        request.headers.insert(name.toLower(), value);
    request.body = source.body();
    request.remoteAddress = source.remoteAddress();
    return request;
}

} // namespace

HttpFrontend::HttpFrontend(RequestHandler handler, QObject* parent)
    : QAbstractHttpServer(parent), m_handler(std::move(handler)) {}

bool HttpFrontend::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Returning true tells the server the request is handled. The QPointer lets a later answer,
    // such as one sent after a delay fault, detect that the socket was deleted meanwhile.
    m_handler(toRequest(request), QPointer<QTcpSocket>(socket));
    return true;
}

void HttpFrontend::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    send(QPointer<QTcpSocket>(socket), toRequest(request), HttpReply::notFound());
}

// Nothing is written to a socket that is gone or no longer connected. The header is looked up in
// lower case because that is how toRequest stored it, and the value is lower-cased too, so "Close"
// also counts. disconnectFromHost waits for the queued response to be written before it closes.
void HttpFrontend::send(const QPointer<QTcpSocket>& socket, const HttpRequest& request, const HttpReply& reply) {
    if (socket.isNull() || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const bool close = request.header("connection").toLower() == "close";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    socket->write(head + reply.body);
    if (close)
        socket->disconnectFromHost();
}

} // namespace demo
