#pragma once
// What the account page shows of a user record, as plain functions: who it is, whether it is a guest, where
// its photo is and how a missing detail reads.

#include "model/user.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace AccountDisplay {
/// A record without "login_mode" counts as a guest too.
bool isGuest(const User& user);
/// "display_name", else "name", else "Guest User" or "Pro User".
QString displayName(const User& user);
/// "email" when there is one, else "Logged in".
QString emailLine(const User& user);
/// The photo's address: an "http…" value as it is, anything else under the service's root; nothing when the
/// record has no photo.
std::optional<QUrl> photoAddress(const User& user, const QString& apiBaseUrl);
/// A detail of the details dialog; "N/A" when absent.
QString detail(const std::optional<QString>& value);
} // namespace AccountDisplay
