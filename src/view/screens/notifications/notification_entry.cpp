/*
 * Turns one inbox entry, given as a JSON object, into the texts the notifications page shows: a
 * short age for its creation time, the address a click may open when it is an http or https
 * address, and any scalar member as text.
 */
#include "view/screens/notifications/notification_entry.h"

#include "model/json_fields.h"

#include <QCoreApplication>

namespace NotificationEntry {

QString whenText(const QString& createdAt, const QDateTime& now) {
    const std::optional<QDateTime> created = JsonFields::parseDate(createdAt);
    if (!created)
        return QString();
    // secsTo is negative when the creation time is later than now, so such entries read "Just
    // now". For example, 7200 seconds gives "2h ago", while 604800 seconds (seven whole days)
    // passes every test and falls through to the date.
    const qint64 seconds = created->secsTo(now);
    const auto tr = [](const char* source) { return QCoreApplication::translate("NotificationsScreen", source); };
    if (seconds < 60)
        return tr("Just now");
    if (seconds < 3600)
        return tr("%1m ago").arg(seconds / 60);
    if (seconds < 86400)
        return tr("%1h ago").arg(seconds / 3600);
    if (seconds < 7 * 86400)
        return tr("%1d ago").arg(seconds / 86400);
    return created->toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

std::optional<QUrl> linkToOpen(const QJsonObject& notification) {
    const QString address = text(notification, QLatin1StringView("action_url"));
    if (address.isEmpty())
        return std::nullopt;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1StringView("https") && scheme != QLatin1StringView("http")))
        return std::nullopt;
    return url;
}

QString text(const QJsonObject& notification, QLatin1StringView key) {
    const QJsonValue value = notification.value(key);
    if (value.isString())
        return value.toString();
    // Numbers and booleans are written out through QVariant; for example, 42 becomes "42" and true
    // becomes "true".
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    return QString();
}

} // namespace NotificationEntry
