/*
 * Wraps account handlers in a bearer-token check and reads the host header and body fields for the
 * route handlers.
 */
#include "demo/service_context.h"

namespace demo {

Router::Handler withAccount(ServiceContext& context, AccountHandler handler) {
    // The token is looked up again on every request, so a revoked token fails at once.
    return [&context, handler = std::move(handler)](const HttpRequest& request, const QStringList& captures) {
        Account* account = context.state.accountByToken(request.bearerToken());
        if (account == nullptr)
            return HttpReply::unauthenticated();
        return handler(*account, request, captures);
    };
}

QString baseUrlOf(const HttpRequest& request) {
    const QByteArray host = request.header("host");
    return QStringLiteral("http://%1/").arg(host.isEmpty() ? QStringLiteral("127.0.0.1") : QString::fromLatin1(host));
}

QString textField(const QJsonObject& body, const QString& key) {
    return body.value(key).toString();
}

} // namespace demo
