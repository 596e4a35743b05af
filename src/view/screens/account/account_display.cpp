/*
 * Plain helpers that turn a User record into the text and photo address the account page shows;
 * they keep no state.
 */
#include "view/screens/account/account_display.h"

#include <QCoreApplication>

namespace AccountDisplay {

namespace {
// Looks up translations under the account page's context, so these strings share its catalogue.
QString tr(const char* source) {
    return QCoreApplication::translate("DesktopAccountScreen", source);
}
// An empty string counts as absent, so displayName falls through past an empty display_name.
bool present(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}
} // namespace

bool isGuest(const User& user) {
    return !user.loginMode || user.isGuest();
}

QString displayName(const User& user) {
    if (present(user.displayName))
        return *user.displayName;
    if (present(user.name))
        return *user.name;
    return isGuest(user) ? tr("Guest User") : tr("Pro User");
}

QString emailLine(const User& user) {
    return present(user.email) ? *user.email : tr("Logged in");
}

// A profile image that is not a string counts as no photo.
std::optional<QUrl> photoAddress(const User& user, const QString& apiBaseUrl) {
    const QString value = user.profileImage.isString() ? user.profileImage.toString() : QString();
    if (value.isEmpty())
        return std::nullopt;
    if (value.startsWith(QLatin1StringView("http")))
        return QUrl(value);
    // One leading slash is dropped before the value is appended to the base, so "/p.png" and
    // "p.png" give the same address.
    return QUrl(apiBaseUrl + (value.startsWith(u'/') ? value.mid(1) : value));
}

// Unlike present(), this shows an empty string as it is; only a missing value reads "N/A".
QString detail(const std::optional<QString>& value) {
    return value ? *value : tr("N/A");
}

} // namespace AccountDisplay
