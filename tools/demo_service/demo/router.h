#pragma once
// Maps "METHOD path" to handlers. A pattern segment "{}" matches one path segment and is handed to the
// handler as a capture ("api/notifications/{}/read").

#include "demo/http_message.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace demo {

class Router {
public:
    using Handler = std::function<HttpReply(const HttpRequest& request, const QStringList& captures)>;

    void add(const QByteArray& method, const QString& pattern, Handler handler);
    /// 404 for an unknown path, 405 for a known path asked with another method.
    HttpReply dispatch(const HttpRequest& request) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    static bool matches(const Route& route, const QStringList& segments, QStringList* captures);

    QList<Route> m_routes;
};

} // namespace demo
