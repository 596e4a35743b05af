// Connection reports and notifications, with the admin path that pushes a notification.

#include "demo/service_context.h"

#include <QJsonArray>

#include <algorithm>

namespace demo {
namespace {

// Used when limit is missing, not a number, zero or negative.
constexpr int kDefaultNotificationLimit = 50;

QJsonObject bodyOf(const HttpRequest& request) {
    return request.jsonObject().value_or(QJsonObject{});
}

/// True when `value` is a JSON number without a fractional part.
bool isInteger(const QJsonValue& value) {
    // toInteger gives its default for a value that is not whole, so 7 passes, and 7.5 and "7"
    // fail.
    return value.isDouble() && value.toDouble() == static_cast<double>(value.toInteger());
}

// Unlike the account routes, each check returns at the first failure, so only one field is
// reported. server_id is optional but must be whole when given. The connection id is taken only
// after the checks pass, and the whole body is kept in the report.
HttpReply connect(ServiceContext& context, Account& account, const HttpRequest& request) {
    const QJsonObject body = bodyOf(request);
    if (body.contains("server_id") && !isInteger(body.value("server_id")))
        return HttpReply::invalid("server_id", QStringLiteral("The server id must be an integer."));
    if (textField(body, "platform").isEmpty())
        return HttpReply::invalid("platform", QStringLiteral("The platform is required."));
    if (!body.value("device_id").isString())
        return HttpReply::invalid("device_id", QStringLiteral("The device id is required."));
    const int connectionId = context.state.nextConnectionId++;
    context.state.reports.append({"connect", account.id, connectionId, body, context.now()});
    return HttpReply::success(QJsonObject{{"connection_id", connectionId}}, QStringLiteral("Connection logged"));
}

// connection_id is optional. When it is absent, toInt gives 0 and the report carries 0. The id is
// not checked against earlier connect reports.
HttpReply disconnect(ServiceContext& context, Account& account, const HttpRequest& request) {
    const QJsonObject body = bodyOf(request);
    if (body.contains("connection_id") && !isInteger(body.value("connection_id")))
        return HttpReply::invalid("connection_id", QStringLiteral("The connection id must be an integer."));
    if (!body.value("device_id").isString())
        return HttpReply::invalid("device_id", QStringLiteral("The device id is required."));
    const int connectionId = body.value("connection_id").toInt();
    context.state.reports.append({"disconnect", account.id, connectionId, body, context.now()});
    return HttpReply::success(QJsonValue::Null, QStringLiteral("Disconnection logged"));
}

// Walking from the end gives newest first, because entries are appended as they are created.
// unread counts every unread entry of the account, including those past the limit or already
// delivered. With limit=2 and three undelivered entries, the two newest are listed and marked
// delivered, the third waits for the next call, and unread is 3.
HttpReply listNotifications(ServiceContext& context, const Account& account, const HttpRequest& request) {
    // The plain listing hands out what this account has not been given yet; only_new=0 asks for the history.
    const bool onlyNew = request.query.queryItemValue("only_new") != QLatin1String("0");
    bool ok = false;
    int limit = request.query.queryItemValue("limit").toInt(&ok);
    if (!ok || limit <= 0)
        limit = kDefaultNotificationLimit;
    QJsonArray listed;
    int unread = 0;
    auto& all = context.state.notifications;
    for (auto it = all.rbegin(); it != all.rend(); ++it) { // newest first
        if (it->accountId != account.id)
            continue;
        if (!it->isRead)
            ++unread;
        // Skipped entries are still counted in unread, which is why the loop never stops early.
        if ((onlyNew && it->delivered) || listed.size() >= limit)
            continue;
        listed.append(it->toApiJson());
        // Only the new-items listing hands an entry out; one first seen in the history is still new to it.
        if (onlyNew)
            it->delivered = true;
    }
    return HttpReply::success(QJsonObject{{"unread_count", unread}, {"notifications", listed}});
}

// A non-numeric id makes ok false, so nothing matches and the reply is 404, the same as for
// another account's notification. Marking an entry that is already read succeeds again.
HttpReply markRead(ServiceContext& context, const Account& account, const QString& idText) {
    bool ok = false;
    const int id = idText.toInt(&ok);
    auto& all = context.state.notifications;
    const auto found = std::find_if(
        all.begin(), all.end(), [&](const Notification& n) { return ok && n.id == id && n.accountId == account.id; });
    if (found == all.end())
        return HttpReply::notFound();
    found->isRead = true;
    return HttpReply::success(QJsonValue::Null, QStringLiteral("Marked as read"));
}

HttpReply adminPush(ServiceContext& context, const HttpRequest& request) {
    // The admin path is closed unless an admin token was configured, and then needs exactly that token.
    const QString given = QString::fromUtf8(request.header("x-admin-token"));
    // The given token is compared with the configured one through tokenDigest on both sides. With
    // no configured token every call gets 403, even one whose header is empty.
    if (context.adminToken.isEmpty() || tokenDigest(given) != tokenDigest(context.adminToken))
        return HttpReply::error(403, QStringLiteral("Forbidden"));
    const QJsonObject body = bodyOf(request);
    const QString username = textField(body, "username");
    // An empty username sends to every account. An unknown one gets 422 before anything is
    // created.
    if (!username.isEmpty() && context.state.accountByLogin(username) == nullptr)
        return HttpReply::invalid("username", QStringLiteral("No such user."));
    QJsonArray ids;
    for (const int id : pushNotification(context, username, body))
        ids.append(id);
    return HttpReply::success(QJsonObject{{"ids", ids}}, QStringLiteral("Notification pushed"));
}

} // namespace

// Creates one notification for each targeted account and returns their ids. The list is empty for
// an unknown username or when there are no accounts. Fields missing from `fields` come through
// textField like the others.
QList<int> pushNotification(ServiceContext& context, const QString& username, const QJsonObject& fields) {
    QList<int> ids;
    const Account* target = username.isEmpty() ? nullptr : context.state.accountByLogin(username);
    if (!username.isEmpty() && target == nullptr)
        return ids;
    for (const Account& account : std::as_const(context.state.accounts)) {
        if (target != nullptr && account.id != target->id)
            continue;
        Notification n;
        n.id = context.state.nextNotificationId++;
        n.accountId = account.id;
        n.title = textField(fields, "title");
        n.body = textField(fields, "body");
        n.imageUrl = textField(fields, "image_url");
        n.actionUrl = textField(fields, "action_url");
        n.createdAt = context.now();
        context.state.notifications.append(n);
        ids.append(n.id);
    }
    return ids;
}

// Only the admin route skips withAccount; it checks its own header instead. captures.at(0) always
// exists for "{}/read", since a match fills the single slot.
void addActivityRoutes(Router& router, ServiceContext& context) {
    router.add("POST", "api/connection/connect",
               withAccount(context, [&context](Account& account, const HttpRequest& request, const QStringList&) {
                   return connect(context, account, request);
               }));
    router.add("POST", "api/connection/disconnect",
               withAccount(context, [&context](Account& account, const HttpRequest& request, const QStringList&) {
                   return disconnect(context, account, request);
               }));
    router.add("GET", "api/notifications",
               withAccount(context, [&context](Account& account, const HttpRequest& request, const QStringList&) {
                   return listNotifications(context, account, request);
               }));
    router.add("POST", "api/notifications/read-all",
               withAccount(context, [&context](Account& account, const HttpRequest&, const QStringList&) {
                   // Only the caller's entries are touched, and delivered is left alone, so these
                   // can still show up once in the new-items listing.
                   for (Notification& n : context.state.notifications) {
                       if (n.accountId == account.id)
                           n.isRead = true;
                   }
                   return HttpReply::success(QJsonValue::Null, QStringLiteral("All marked as read"));
               }));
    router.add("POST", "api/notifications/{}/read",
               withAccount(context, [&context](Account& account, const HttpRequest&, const QStringList& captures) {
                   return markRead(context, account, captures.at(0));
               }));
    router.add("POST", "admin/notifications",
               [&context](const HttpRequest& request, const QStringList&) { return adminPush(context, request); });
}

} // namespace demo
