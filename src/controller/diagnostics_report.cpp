/*
 * Builds the support report and scrubs it in two passes. First, knownSecrets collects the current
 * secret values from the hidden preferences, the cached user, the selected server and the
 * session's remembered secrets. scrub expands each of them into its encoded forms and replaces
 * those longest first. Second, fixed patterns replace any text that looks secret whatever it
 * holds. build assembles every section and scrubs the whole text once, settings and log lines
 * included.
 */
#include "controller/diagnostics_report.h"

#include "core/session_secrets.h"
#include "model/server.h"
#include "model/user.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

// Settings shown as they are: choices and public addresses, nothing that names or proves who the user is.
const QList<QLatin1StringView>& shownKeys() {
    // Built once on first call. The values of these keys are printed as stored, though the
    // finished report still passes through scrub.
    static const QList<QLatin1StringView> keys = {PrefKey::isPinSet,           PrefKey::isPinEnabled,
                                                  PrefKey::isDuressPinSet,     PrefKey::isDuressPinEnabled,
                                                  PrefKey::skipPinCheck,       PrefKey::isBiometricEnabled,
                                                  PrefKey::saveLastServer,     PrefKey::autoConnect,
                                                  PrefKey::killSwitch,         PrefKey::vpnConnectedStartTime,
                                                  PrefKey::vpnCleanShutdown,   PrefKey::vpnDataConsentGiven,
                                                  PrefKey::multiHop,           PrefKey::multiHopServers,
                                                  PrefKey::rotatingVpn,        PrefKey::rotatingVpnInterval,
                                                  PrefKey::nextRotationTime,   PrefKey::killSwitchArmed,
                                                  PrefKey::killSwitchBlocking, PrefKey::darkMode,
                                                  PrefKey::keepRunningInTray,  PrefKey::privacyPolicy,
                                                  PrefKey::termsCondition,     PrefKey::faqUrl,
                                                  PrefKey::contractUrl,        PrefKey::notification};
    return keys;
}

// Settings that are secret or personal: only whether they are set is told.
const QList<QLatin1StringView>& hiddenKeys() {
    // These print only as set or not set. Most of their values also feed knownSecrets, so a copy
    // of them anywhere else in the report is removed.
    static const QList<QLatin1StringView> keys = {
        PrefKey::bearerToken,    PrefKey::cachedUser, PrefKey::pinHashLocal, PrefKey::duressPinHashLocal,
        PrefKey::selectedServer, PrefKey::userName,   PrefKey::userEmail,    PrefKey::userId,
        PrefKey::loginMode,      PrefKey::userPin,    PrefKey::duressPin};
    return keys;
}

// Renders a stored value as it would appear in a log: strings bare, arrays and objects as compact
// JSON, and anything else through QVariant, so true becomes "true" and 3 becomes "3".
QString valueText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// The keys of a WireGuard configuration (private and preshared), line by line.
QStringList configurationKeys(const QString& configuration) {
    QStringList keys;
    // MultilineOption lets ^ and $ match at every line, so each PrivateKey or PresharedKey line
    // yields its value, in any letter case. For example, "PrivateKey = abc" gives "abc". A value
    // with inner spaces doesn't match, because \S+ must reach the end of the line.
    static const QRegularExpression line(QStringLiteral(R"(^\s*(PrivateKey|PresharedKey)\s*=\s*(\S+)\s*$)"),
                                         QRegularExpression::MultilineOption |
                                             QRegularExpression::CaseInsensitiveOption);
    for (auto it = line.globalMatch(configuration); it.hasNext();)
        keys << it.next().captured(2);
    return keys;
}

// The forms a value takes when something encodes it on the way into a log.
QStringList formsOf(const QString& secret) {
    // Ten forms in all: the plain text, four base64 variants (standard and URL-safe, each with and
    // without padding), three percent-encodings (as encoded, space as "+", lowercased), and two
    // JSON-escaped ones. For example, "a b" percent-encodes to "a%20b" and then to "a+b".
    const QByteArray utf8 = secret.toUtf8();
    QStringList forms{
        secret,
        QString::fromLatin1(utf8.toBase64()),
        QString::fromLatin1(utf8.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals)),
        QString::fromLatin1(utf8.toBase64(QByteArray::Base64UrlEncoding)),
        QString::fromLatin1(utf8.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)),
        QString::fromLatin1(QUrl::toPercentEncoding(secret)),
        QString::fromLatin1(QUrl::toPercentEncoding(secret)).replace(QStringLiteral("%20"), "+"),
        QString::fromLatin1(QUrl::toPercentEncoding(secret)).toLower()};
    // A JSON text in a log line carries slashes and quotes escaped.
    QString json = secret;
    // Backslashes are doubled before quotes are escaped; in the other order the backslash added
    // before a quote would be doubled again. For example, a"b becomes a\"b.
    json.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    // The copy keeps the plain JSON form in the list and adds the slash-escaped one beside it,
    // rather than in its place.
    forms << json << QString(json).replace(QLatin1Char('/'), QStringLiteral("\\/"));
    return forms;
}

} // namespace

DiagnosticsReport::DiagnosticsReport(const PreferenceStore& preferences) : m_preferences(preferences) {}

QStringList DiagnosticsReport::knownSecrets() const {
    // A set, so a value that turns up under several keys is replaced only once.
    QSet<QString> secrets;
    const auto add = [&secrets](const std::optional<QString>& value) {
        // Values are trimmed and kept only at 4 characters or more, so a tiny value can't erase
        // every matching fragment of the report.
        if (value && value->trimmed().size() >= 4)
            secrets.insert(value->trimmed());
    };
    for (QLatin1StringView key : hiddenKeys()) {
        // The id and the sign-in kind are no secrets; as values to remove they would take ordinary words and numbers.
        if (key == PrefKey::userId || key == PrefKey::loginMode)
            continue;
        // The cached user and the selected server also arrive here whole, as their JSON text;
        // their separate fields are parsed out below.
        if (const std::optional<QJsonValue> value = m_preferences.read(key))
            add(valueText(*value));
    }
    if (const std::optional<QString> text = m_preferences.textValue(PrefKey::cachedUser)) {
        // If the stored text doesn't parse into a user, no fields are added.
        if (const std::optional<User> user = User::fromJson(QJsonDocument::fromJson(text->toUtf8()).object())) {
            add(user->name);
            add(user->displayName);
            add(user->email);
            add(user->phone);
        }
    }
    if (const std::optional<QString> text = m_preferences.textValue(PrefKey::selectedServer)) {
        if (const std::optional<Server> server = Server::fromJson(QJsonDocument::fromJson(text->toUtf8()).object())) {
            add(server->vpnCredentialsUsername);
            add(server->vpnCredentialsPassword);
            // With no configuration an empty text is scanned, and nothing is added.
            for (const QString& key : configurationKeys(server->wireguardConfiguration.value_or(QString())))
                add(key);
        }
    }
    // This includes the PINs that postPin and pinVerify remember before sending them.
    for (const QString& secret : SessionSecrets::all())
        add(secret);
    QStringList all = secrets.values();
    // Longest first, so a secret that contains another is removed whole.
    std::sort(all.begin(), all.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return all;
}

QString DiagnosticsReport::scrub(const QString& text) const {
    QString result = text;
    QStringList forms;
    // Recomputed on every call, so the preferences are read as they stand now.
    for (const QString& secret : knownSecrets())
        forms << formsOf(secret);
    // Sorting the forms again keeps longest-first across the secrets. For example, with "abcd" and
    // "abcdef", replacing "abcd" first would leave "[removed]ef" behind.
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& form : std::as_const(forms)) {
        // Matching ignores case, so a copy in other letter cases is removed too.
        if (form.size() >= 4)
            result.replace(form, placeholder, Qt::CaseInsensitive);
    }
    // Shapes that are secret whatever their value.
    static const QList<QRegularExpression> shapes = {
        QRegularExpression(QStringLiteral(R"((Bearer|Basic)\s+[A-Za-z0-9._~+/=-]+)"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral(R"(otpauth://\S+)"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(
            QStringLiteral(R"(\b(secret|token|password|pin|recovery_phrase)(["']?\s*[=:]\s*["']?)[^\s"'&,}]+)"),
            QRegularExpression::CaseInsensitiveOption),
        // WireGuard keys: 32 bytes in base64.
        QRegularExpression(QStringLiteral(R"([A-Za-z0-9+/]{42}[AEIMQUYcgkosw048]=)")),
        QRegularExpression(QStringLiteral(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})")),
        // Two-factor secrets are base32, at least 16 characters.
        QRegularExpression(QStringLiteral(R"(\b[A-Z2-7]{16,}\b)")),
    };
    // These run after the known values, so text already replaced is not matched twice. The
    // WireGuard shape is 44 characters: 42, then one of the characters a 32-byte value can end on,
    // then "=".
    for (const QRegularExpression& shape : shapes) {
        // Only the key=value shape has two groups. Its name and separator are kept, so
        // "password=hunter22" becomes "password=[removed]". The Bearer shape has one group and is
        // replaced whole, word included.
        if (shape.captureCount() >= 2)
            result.replace(shape, QStringLiteral("\\1\\2") + placeholder);
        else
            result.replace(shape, placeholder);
    }
    return result;
}

// A shown key prints its rendered value or "(not set)". A hidden key prints only whether the store
// holds it.
QString DiagnosticsReport::settingsSection() const {
    QStringList lines;
    for (QLatin1StringView key : shownKeys()) {
        const std::optional<QJsonValue> value = m_preferences.read(key);
        lines << QStringLiteral("%1 = %2").arg(key, value ? valueText(*value) : QStringLiteral("(not set)"));
    }
    for (QLatin1StringView key : hiddenKeys())
        lines << QStringLiteral("%1 = %2").arg(key, m_preferences.contains(key) ? QStringLiteral("(set, removed)")
                                                                                : QStringLiteral("(not set)"));
    return lines.join(QLatin1Char('\n'));
}

QByteArray DiagnosticsReport::build(const DiagnosticsFacts& facts) const {
    // The multi-argument arg fills all eight markers in one pass, so a "%2" inside a log line
    // stays as written. The count printed is the number of lines actually given, which may be
    // below logLineCount.
    const QString text =
        QStringLiteral("KorvaneVPN diagnostics\n"
                       "======================\n"
                       "Secrets and personal data are replaced by %1.\n\n"
                       "## Client\nVersion: %2\nPlatform: %3\n\n"
                       "## Engine\n%4\n\n"
                       "## Tunnel helper\n%5\n\n"
                       "## Settings\n%6\n\n"
                       "## Log (last %7 lines)\n%8\n")
            .arg(placeholder, facts.version, facts.platform, facts.engineState, facts.helperStatus, settingsSection(),
                 QString::number(facts.logLines.size()), facts.logLines.join(QLatin1Char('\n')));
    // The finished text is scrubbed as a whole, so secrets in the engine state, the settings or
    // the log are all caught.
    return scrub(text).toUtf8();
}
