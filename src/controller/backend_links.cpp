/*
 * Builds backend addresses from the compiled-in root address: icon addresses, legal-page addresses
 * that prefer a non-blank stored value, and the notification read path. The overloads without a
 * store take the store of the current AppContext; when no context is set they use the built-in
 * page. isWebLink screens an address before it is handed to a browser.
 */
#include "controller/backend_links.h"

#include "controller/app_context.h"
#include "build_settings.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"

#include <QUrl>

namespace {

QString apiBaseUrl() {
    return QString::fromUtf8(BuildSettings::apiBaseUrl);
}

// Text that is only whitespace counts as blank. Example: a stored "  " gives the root address plus
// "page/privacy-policy".
QString storedOr(const PreferenceStore* preferences, QLatin1StringView key, const QString& builtIn) {
    if (preferences) {
        const QString stored = preferences->textValue(key).value_or(QString()).trimmed();
        if (!stored.isEmpty())
            return stored;
    }
    return apiBaseUrl() + builtIn;
}

const PreferenceStore* clientPreferences() {
    AppContext* context = AppContext::current();
    return context ? context->preferences.get() : nullptr;
}

} // namespace

QString BackendLinks::buildIconUrl(const QString& path, const QString& baseUrl) {
    if (path.isEmpty())
        return QString();
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
        return path;
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    qsizetype skip = 0;
    while (skip < path.size() && path[skip] == QLatin1Char('/'))
        ++skip;
    return base + QLatin1Char('/') + path.mid(skip);
}

QString BackendLinks::buildIconUrl(const QString& path) {
    return buildIconUrl(path, apiBaseUrl());
}

QString BackendLinks::legalTermsUrl(const PreferenceStore& preferences) {
    return storedOr(&preferences, PrefKey::termsCondition, QStringLiteral("page/terms-and-conditions"));
}

QString BackendLinks::legalTermsUrl() {
    return storedOr(clientPreferences(), PrefKey::termsCondition, QStringLiteral("page/terms-and-conditions"));
}

QString BackendLinks::legalPrivacyUrl(const PreferenceStore& preferences) {
    return storedOr(&preferences, PrefKey::privacyPolicy, QStringLiteral("page/privacy-policy"));
}

QString BackendLinks::legalPrivacyUrl() {
    return storedOr(clientPreferences(), PrefKey::privacyPolicy, QStringLiteral("page/privacy-policy"));
}

bool BackendLinks::isWebLink(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A relative path with the id in decimal, for example 42 gives "api/notifications/42/read"; the
// caller supplies the base.
QString BackendLinks::notificationReadUrl(qint64 id) {
    return QStringLiteral("api/notifications/%1/read").arg(id);
}
