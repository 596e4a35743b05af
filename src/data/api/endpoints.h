/*
 * Fixed paths as compile-time Latin-1 views, grouped by area: sign-in and registration, account,
 * PIN, two-factor, phrase reset, servers, settings, connection, notifications and products. One
 * function builds the per-notification read path from an id. Two of the views, `servers` and
 * `notificationHistory`, already carry a query string, so any further parameter must be joined to
 * them with '&', not '?'.
 */
#pragma once
// Every backend path the client uses, relative to the API base address (no leading slash).

#include <QLatin1StringView>
#include <QString>

namespace Endpoint {
inline constexpr QLatin1StringView login{"api/login"};
inline constexpr QLatin1StringView registration{"api/user_registration"};
inline constexpr QLatin1StringView user{"api/user"};
inline constexpr QLatin1StringView logout{"api/logout"};
inline constexpr QLatin1StringView changePassword{"api/user/change-password"};
inline constexpr QLatin1StringView deleteAccount{"api/user/delete-account"};
inline constexpr QLatin1StringView updateProfile{"api/user/update"};
inline constexpr QLatin1StringView pinSet{"api/user/pin/set"};
inline constexpr QLatin1StringView pinVerify{"api/user/pin/verify"};
inline constexpr QLatin1StringView pinSetDuress{"api/user/pin/set-duress"};
inline constexpr QLatin1StringView pinChange{"api/user/pin/change"};
inline constexpr QLatin1StringView twoFactorSetup{"api/user/2fa/setup"};
inline constexpr QLatin1StringView twoFactorVerify{"api/user/2fa/verify"};
inline constexpr QLatin1StringView twoFactorToggle{"api/user/2fa/toggle"};
inline constexpr QLatin1StringView verifyPhrase{"api/password/verify-phrase"};
inline constexpr QLatin1StringView resetWithPhrase{"api/password/reset-with-phrase"};
// The query is part of the constant itself, so the page size of 1000 is sent with every request
// that uses this path.
inline constexpr QLatin1StringView servers{"api/servers?per_page=1000"};
/// Fetched outside ApiClient: a bare GET, no headers, no time-out, raw body.
inline constexpr QLatin1StringView appSettings{"api/app-settings"};
inline constexpr QLatin1StringView connectionConnect{"api/connection/connect"};
inline constexpr QLatin1StringView connectionDisconnect{"api/connection/disconnect"};
inline constexpr QLatin1StringView notifications{"api/notifications"};
// Same resource as `notifications` but with a fixed query of only_new=0 and limit=50, as written.
inline constexpr QLatin1StringView notificationHistory{"api/notifications?only_new=0&limit=50"};
inline constexpr QLatin1StringView notificationsReadAll{"api/notifications/read-all"};
inline constexpr QLatin1StringView products{"api/products"};

/// "api/notifications/{id}/read" with the id in decimal.
inline QString notificationRead(qint64 id) {
    // arg() on a qint64 writes plain decimal with no grouping: id 42 gives
    // "api/notifications/42/read", and id -7 gives "api/notifications/-7/read".
    return QStringLiteral("api/notifications/%1/read").arg(id);
}
} // namespace Endpoint
