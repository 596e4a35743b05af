/*
 * Keeps routes in the order they were added and dispatches by exact segment comparison. A pattern
 * is stored already split on '/'. A path matches only if it has the same number of segments and
 * each one is equal or fills a "{}" slot with a non-empty segment. dispatch tries the routes in
 * order, so the first route added for a path and method answers.
 */
#include "demo/router.h"

namespace demo {

void Router::add(const QByteArray& method, const QString& pattern, Handler handler) {
    m_routes.append({method, pattern.split(QLatin1Char('/')), std::move(handler)});
}

// The captures list is reused across routes and cleared on each call. "api/notifications/7/read"
// captures ["7"], while "api/notifications//read" fails on its empty slot.
bool Router::matches(const Route& route, const QStringList& segments, QStringList* captures) {
    if (route.segments.size() != segments.size())
        return false;
    captures->clear();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (route.segments[i] == QLatin1String("{}")) {
            if (segments[i].isEmpty())
                return false;
            captures->append(segments[i]);
        } else if (route.segments[i] != segments[i]) {
            return false;
        }
    }
    return true;
}

// The loop keeps going after a method mismatch, so a later route for the same path can still
// answer. 405 is returned only when none does.
HttpReply Router::dispatch(const HttpRequest& request) const {
    const QStringList segments = request.path.split(QLatin1Char('/'));
    QStringList captures;
    bool pathKnown = false;
    for (const Route& route : m_routes) {
        if (!matches(route, segments, &captures))
            continue;
        if (route.method == request.method)
            return route.handler(request, captures);
        pathKnown = true;
    }
    if (pathKnown)
        return HttpReply::error(405, QStringLiteral("Method not allowed"));
    return HttpReply::notFound();
}

} // namespace demo
