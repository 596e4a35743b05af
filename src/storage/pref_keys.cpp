/*
 * Answers two questions about a preference key by comparing its text with the named constants:
 * what readers assume when it is absent, and whether its value is stored protected.
 */
#include "storage/pref_keys.h"

namespace PrefKey {

QJsonValue absentValue(QAnyStringView key) {
    const auto is = [&](QLatin1StringView name) { return QAnyStringView::equal(key, name); };
    if (is(saveLastServer) || is(vpnCleanShutdown) || is(notification))
        return true;
    if (is(rotatingVpnInterval))
        return 10;
    return QJsonValue::Null;
}

bool isProtected(QAnyStringView key) {
    for (QLatin1StringView name : {bearerToken, selectedServer, pinHashLocal, duressPinHashLocal}) {
        if (QAnyStringView::equal(key, name))
            return true;
    }
    return false;
}

} // namespace PrefKey
