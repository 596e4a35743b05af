/*
 * Produces the WireGuard text for a tunnel from a VpnConfig and adjusts that text afterwards.
 * parseConfig sends text that starts with an [Interface] header through hardenConfig, and also
 * such text found under one of readyTextKeys in a JSON object; hardenConfig adds a DNS line and
 * keepalive lines when they are missing. A JSON object without such text is read as single
 * settings: settingsProblem checks them and buildFromSettings writes them one per line.
 * excludeRanges later rewrites each peer's AllowedIPs so that the given ranges, less the tunnel's
 * DNS servers, and the peer's endpoint address leave the tunnel.
 */
#include "service/wireguard/config_builder.h"

#include "service/wireguard/allowed_ips_complement.h"
#include "service/wireguard/config_values.h"
#include "core/log.h"
#include "core/whole_number.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>

namespace {

// Serves both as the JSON default for DNS and as the line ensureDns adds.
const QLatin1StringView fallbackDns{"1.1.1.1, 1.0.0.1"};

// Keys are tried in the given order, and a null value counts as absent, so {"mtu": null, "wg_mtu":
// 1420} gives 1420.
std::optional<QJsonValue> firstPresent(const QJsonObject& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull())
            return value;
    }
    return std::nullopt;
}

// Strings pass as they are. Numbers print as an integer when wholeNumber yields one, booleans as
// true or false, and arrays or objects as compact JSON.
QString plainText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        const std::optional<qint64> whole = wholeNumber(number);
        return whole ? QString::number(*whole) : QString::number(number);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromUtf8(QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
}

// The fallback is used only when no key has a non-null value; an empty string that is present
// still wins over it.
QString settingOr(const QJsonObject& object, std::initializer_list<const char*> keys, const QString& fallback) {
    const auto value = firstPresent(object, keys);
    return value ? plainText(*value) : fallback;
}

// The keys under which a JSON config may carry ready-made text, in priority order.
const std::initializer_list<const char*> readyTextKeys = {"wireguard_config", "wg_config", "wireguard_configuration",
                                                          "config"};

/// The first value that cannot be written, as "{key}: {why}"; empty when every value can.
QString settingsProblem(const QJsonObject& object) {
    using WgConfigValues::Setting;
    // One setting: the keys it may come under, in the same priority buildFromSettings uses, and
    // the rule that checks it.
    struct Checked {
        QList<const char*> keys;
        Setting setting;
    };
    // The private, public and preshared keys are all checked by the same Key rule.
    const QList<Checked> checked = {
        {{"private_key", "wg_private_key"}, Setting::Key},
        {{"address", "wg_address"}, Setting::Address},
        {{"dns", "wg_dns"}, Setting::Dns},
        {{"mtu", "wg_mtu"}, Setting::Mtu},
        {{"public_key", "wg_server_public_key", "server_public_key"}, Setting::Key},
        {{"preshared_key", "wg_preshared_key"}, Setting::Key},
        {{"endpoint", "wg_endpoint", "server"}, Setting::Endpoint},
        {{"allowed_ips", "wg_allowed_ips"}, Setting::AllowedIps},
        {{"persistent_keepalive", "wg_persistent_keepalive"}, Setting::Keepalive},
    };
    for (const Checked& entry : checked) {
        // Only the first present key of an entry is checked, so a bad value under a later alias is
        // never looked at. The first failure ends the walk as "key: reason".
        for (const char* key : entry.keys) {
            const QJsonValue value = object.value(QLatin1String(key));
            if (value.isUndefined() || value.isNull())
                continue;
            const QString why = WgConfigValues::problem(entry.setting, plainText(value));
            if (!why.isEmpty())
                return QLatin1String(key) + QStringLiteral(": ") + why;
            break; // the first present key is the one written
        }
    }
    return QString();
}

QString buildFromSettings(const QJsonObject& object) {
    QString text;
    const auto line = [&text](const QString& content) { text += content + QLatin1Char('\n'); };
    line(QStringLiteral("[Interface]"));
    line(QStringLiteral("PrivateKey = ") + settingOr(object, {"private_key", "wg_private_key"}, {}));
    line(QStringLiteral("Address = ") + settingOr(object, {"address", "wg_address"}, QStringLiteral("10.0.0.2/32")));
    line(QStringLiteral("DNS = ") + settingOr(object, {"dns", "wg_dns"}, fallbackDns));
    if (const auto mtu = firstPresent(object, {"mtu", "wg_mtu"}))
        line(QStringLiteral("MTU = ") + plainText(*mtu));
    line(QString());
    line(QStringLiteral("[Peer]"));
    line(QStringLiteral("PublicKey = ") +
         settingOr(object, {"public_key", "wg_server_public_key", "server_public_key"}, {}));
    // An empty preshared key leaves its line out entirely.
    if (const auto preshared = firstPresent(object, {"preshared_key", "wg_preshared_key"});
        preshared && !plainText(*preshared).isEmpty())
        line(QStringLiteral("PresharedKey = ") + plainText(*preshared));
    line(QStringLiteral("Endpoint = ") + settingOr(object, {"endpoint", "wg_endpoint", "server"}, {}));
    line(QStringLiteral("AllowedIPs = ") +
         settingOr(object, {"allowed_ips", "wg_allowed_ips"}, QStringLiteral("0.0.0.0/0, ::/0")));
    line(QStringLiteral("PersistentKeepalive = ") +
         settingOr(object, {"persistent_keepalive", "wg_persistent_keepalive"}, QStringLiteral("25")));
    return text;
}

// Leading whitespace is skipped and the line lower-cased, so `prefix` must be in lower case; "
// DNS = x" matches "dns".
bool anyLineStartsWith(const QStringList& lines, QLatin1StringView prefix) {
    for (const QString& line : lines) {
        QString stripped = line;
        while (!stripped.isEmpty() && stripped.front().isSpace())
            stripped.remove(0, 1);
        if (stripped.toLower().startsWith(prefix))
            return true;
    }
    return false;
}

bool isSectionHeader(const QString& line) {
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
}

// The key and value of a "Key = value" line, the key in lower case; nothing for any other line.
std::optional<std::pair<QString, QString>> setting(const QString& line) {
    // Splits at the first =, so base64 padding stays in the value: "PublicKey = abc=" gives
    // ("publickey", "abc=").
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0 || isSectionHeader(line))
        return std::nullopt;
    return std::pair{line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed()};
}

// Every item of a comma list as a range; nothing when one is not a range.
std::optional<QList<IpRange>> rangeList(const QString& value) {
    QList<IpRange> ranges;
    for (const QString& item : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (item.trimmed().isEmpty())
            continue;
        const std::optional<IpRange> range = IpRange::parse(item.trimmed());
        if (!range)
            return std::nullopt;
        ranges << *range;
    }
    return ranges;
}

// The endpoint's address as one host ("192.0.2.1:51820", "[2001:db8::1]:51820"); nothing for a name.
std::optional<IpRange> endpointHost(const QString& endpoint) {
    // Drops everything after the last colon, then the brackets: "[2001:db8::1]:51820" becomes
    // "2001:db8::1".
    QString host = endpoint.section(QLatin1Char(':'), 0, -2);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    return host.isEmpty() ? std::nullopt : IpRange::parse(host);
}

QString rangeTexts(const QList<IpRange>& ranges) {
    QStringList texts;
    for (const IpRange& range : ranges)
        texts << range.toString();
    return texts.join(QStringLiteral(", "));
}

// For each [Peer] section: the line indexes of its AllowedIPs lines and its Endpoint value.
struct PeerLines {
    QList<qsizetype> allowedIps;
    QString endpoint;
};

} // namespace

namespace WgConfigBuilder {

// Excluded items that do not parse are ignored; when none parse, the text comes back unchanged.
QString excludeRanges(const QString& text, const QStringList& excludedRanges) {
    QList<IpRange> excluded;
    for (const QString& item : excludedRanges)
        if (const std::optional<IpRange> range = IpRange::parse(item))
            excluded << *range;
    if (excluded.isEmpty())
        return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    QList<IpRange> dns;
    QList<PeerLines> peers;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each [Peer] header opens a new record. Settings before the first one are not gathered
        // for any peer.
        if (isSectionHeader(lines.at(i))) {
            if (lines.at(i).trimmed().toLower() == QLatin1String("[peer]"))
                peers.append(PeerLines{});
            continue;
        }
        const auto entry = setting(lines.at(i));
        if (!entry)
            continue;
        // The section is the nearest header above, trimmed and lower-cased, so "[Interface]" and
        // "[interface]" both count.
        const QString section = sectionAt(lines, i).toLower();
        if (section == QLatin1String("[interface]") && entry->first == QLatin1String("dns")) {
            // Search domains share the line with the servers; only addresses are servers.
            for (const QString& item : entry->second.split(QLatin1Char(',')))
                if (const std::optional<IpRange> server = IpRange::parse(item.trimmed()))
                    dns << *server;
        } else if (section == QLatin1String("[peer]") && !peers.isEmpty()) {
            // A peer may have several AllowedIPs lines; all are gathered and later merged into the
            // first.
            if (entry->first == QLatin1String("allowedips"))
                peers.last().allowedIps << i;
            else if (entry->first == QLatin1String("endpoint"))
                peers.last().endpoint = entry->second;
        }
    }
    // The resolvers the tunnel names answer only through it: a range around them must not carry the lookups out.
    const QList<IpRange> leaving = AllowedIpsComplement::subtract(excluded, dns);
    QList<qsizetype> dropped;
    for (const PeerLines& peer : peers) {
        if (peer.allowedIps.isEmpty())
            continue;
        const std::optional<IpRange> endpoint = endpointHost(peer.endpoint);
        QList<IpRange> routed;
        bool readable = true;
        for (qsizetype at : peer.allowedIps) {
            const std::optional<QList<IpRange>> ranges = rangeList(setting(lines.at(at))->second);
            // One unreadable line skips the whole peer, leaving its lines untouched.
            readable = readable && ranges;
            if (ranges)
                routed << *ranges;
        }
        if (!endpoint || !readable) {
            logEvent("WG", endpoint ? QStringLiteral("AllowedIPs not readable; no range excluded for this peer")
                                    : QStringLiteral("Endpoint is no address; no range excluded for this peer"));
            continue;
        }
        const QList<IpRange> tunnelled = AllowedIpsComplement::subtract(routed, leaving + QList<IpRange>{*endpoint});
        lines[peer.allowedIps.first()] = QStringLiteral("AllowedIPs = ") + rangeTexts(tunnelled);
        // This peer's other AllowedIPs lines are now part of the first and are removed below.
        dropped << peer.allowedIps.mid(1);
    }
    // Removing from the highest index down keeps the indexes still to be removed pointing at the
    // right lines.
    std::sort(dropped.begin(), dropped.end(), std::greater<>());
    for (qsizetype at : dropped)
        lines.removeAt(at);
    return lines.join(QLatin1Char('\n'));
}

WgConfig parseConfig(const VpnConfig& config) {
    const QString trimmed = config.config.trimmed();
    if (trimmed.startsWith(QLatin1String("[Interface]")) || trimmed.startsWith(QLatin1String("[interface]")))
        return {hardenConfig(trimmed)};
    if (trimmed.startsWith(QLatin1Char('{'))) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            const QJsonObject object = document.object();
            const auto ready = firstPresent(object, readyTextKeys);
            // Ready text must contain the header spelled exactly "[Interface]"; otherwise the
            // object is read as single settings.
            if (ready && ready->isString() && ready->toString().contains(QLatin1String("[Interface]")))
                return {hardenConfig(ready->toString())};
            // Each value becomes one line: one that could add lines of its own is not written at all.
            if (const QString problem = settingsProblem(object); !problem.isEmpty()) {
                logEvent("WG", QStringLiteral("Unusable configuration value (%1)").arg(problem));
                // An unusable setting gives a default-constructed WgConfig and a log line naming
                // the key.
                return {};
            }
            return {buildFromSettings(object)};
        }
        const QString reason =
            error.error == QJsonParseError::NoError ? QStringLiteral("not a JSON object") : error.errorString();
        logEvent("WG", QStringLiteral("JSON parse error: ") + reason);
    }
    // Any other text, including JSON that failed to parse, is passed on hardened.
    return {hardenConfig(trimmed)};
}

// Mirrors parseConfig without building anything. Non-JSON text needs an [Interface] header in any
// letter case, and JSON that is not an object is never usable.
bool isUsable(const VpnConfig& config) {
    const QString trimmed = config.config.trimmed();
    if (!trimmed.startsWith(QLatin1Char('{')))
        return trimmed.contains(QLatin1String("[Interface]"), Qt::CaseInsensitive);
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8());
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    const auto ready = firstPresent(object, readyTextKeys);
    if (ready && ready->isString() && ready->toString().contains(QLatin1String("[Interface]")))
        return true;
    return settingsProblem(object).isEmpty();
}

QString hardenConfig(const QString& text) {
    // DNS is handled first, then keepalive; each step leaves text unchanged when it already has
    // its line.
    return ensureKeepalive(ensureDns(text));
}

QString ensureDns(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (anyLineStartsWith(lines, QLatin1StringView("dns")))
        return text;
    QStringList result;
    bool inserted = false;
    for (const QString& line : lines) {
        result << line;
        // The fallback line goes right after the first [Interface] header only; text with no such
        // header comes back unchanged.
        if (!inserted && line.trimmed().toLower() == QLatin1String("[interface]")) {
            result << QStringLiteral("DNS = ") + fallbackDns;
            inserted = true;
        }
    }
    if (!inserted)
        return text;
    logEvent("WG", QStringLiteral("Config had no DNS line — injected fallback resolvers"));
    return result.join(QLatin1Char('\n'));
}

QString ensureKeepalive(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (anyLineStartsWith(lines, QLatin1StringView("persistentkeepalive")))
        return text;
    const bool hasPeer = std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.trimmed().toLower() == QLatin1String("[peer]");
    });
    if (!hasPeer)
        return text;
    QStringList result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        result << lines.at(i);
        // Only a header as sectionAt reads it ends a section: a stray "[" line must not add a second keepalive.
        const bool closesSection = i == lines.size() - 1 || isSectionHeader(lines.at(i + 1));
        // A keepalive is added as the last line of every [Peer] section, so two peers get one
        // each. Blank lines at the end of a section come before it.
        if (closesSection && sectionAt(lines, i).toLower() == QLatin1String("[peer]"))
            result << QStringLiteral("PersistentKeepalive = 25");
    }
    logEvent("WG", QStringLiteral("Config had no PersistentKeepalive — injected 25s"));
    return result.join(QLatin1Char('\n'));
}

QString sectionAt(const QStringList& lines, qsizetype index) {
    // Walks back from `index`, clamped to the last line, to the nearest header. Before any header,
    // or for a negative index, the result is empty.
    for (qsizetype i = std::min(index, lines.size() - 1); i >= 0; --i) {
        if (isSectionHeader(lines.at(i)))
            return lines.at(i).trimmed();
    }
    return QString();
}

} // namespace WgConfigBuilder
