#pragma once
// Addresses built on the service's root address (apiBaseUrl, which ends with a slash).

#include <QString>

class PreferenceStore;

namespace BackendLinks {
/// Empty for an empty path; a path starting with "http://" or "https://" unchanged; otherwise the root address
/// and the path with exactly one slash between them.
QString buildIconUrl(const QString& path, const QString& baseUrl);
QString buildIconUrl(const QString& path);

/// The stored "terms_condition" address, trimmed, when it is not blank; else the built-in terms page.
QString legalTermsUrl(const PreferenceStore& preferences);
/// Same, through the client's preference store.
QString legalTermsUrl();
/// The stored "privacy_policy" address, trimmed, when it is not blank; else the built-in privacy page.
QString legalPrivacyUrl(const PreferenceStore& preferences);
QString legalPrivacyUrl();

/// True for an absolute http or https address: the only backend links handed to a browser, since the system's
/// handler would also run programs (file:) and protocol handlers.
bool isWebLink(const QString& address);

/// The API path that marks notification `id` read.
QString notificationReadUrl(qint64 id);
} // namespace BackendLinks
