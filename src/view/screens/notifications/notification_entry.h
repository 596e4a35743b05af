#pragma once
// How one inbox entry reads on the notifications page: its time as a short relative text, and the address a
// click may open. Plain functions, so the rules are tested without a window.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace NotificationEntry {
/// "Just now", "{n}m ago", "{n}h ago", "{n}d ago", or the local date as dd/MM/yyyy from seven days on; empty
/// when `createdAt` is not a date. A time in the future is "Just now".
QString whenText(const QString& createdAt, const QDateTime& now);

/// The entry's "action_url" when it is a web address; mail, custom schemes and anything unreadable open
/// nothing.
std::optional<QUrl> linkToOpen(const QJsonObject& notification);

/// A member as text: strings as they are, numbers and booleans written out, anything else empty.
QString text(const QJsonObject& notification, QLatin1StringView key);
} // namespace NotificationEntry
