/*
 * Checks a WireGuard setting that a server sends as its own value, before that value is written
 * into the configuration as one line, and returns the reason it cannot be used or an empty string.
 * problem() first rejects control characters for every setting and lets an empty value through. It
 * then sends the value to the checker for its setting: key, number in a range, host name, address,
 * subnet or host:port endpoint. List settings run the checker on each trimmed item between commas.
 */
#include "service/wireguard/config_values.h"

#include <QByteArray>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

namespace {
// Line and paragraph separators are not in the Other_Control category, so they are tested on their
// own; tab, carriage return and line feed are control characters.
bool hasControlCharacter(const QString& value) {
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

bool isKey(const QString& value) {
    // 43 characters and one "=" make 44, the base64 length of a 32-byte key.
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]{43}=$"));
    return base64.match(value).hasMatch() && QByteArray::fromBase64(value.toLatin1()).size() == 32;
}

bool isNumberIn(const QString& value, int low, int high) {
    // One to five plain digits means there is no sign and no space, and toInt cannot overflow;
    // "70000" passes this pattern but fails the range for every setting.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(value).hasMatch())
        return false;
    const int number = value.toInt();
    return number >= low && number <= high;
}

bool isHostName(const QString& value) {
    // Each label has 1 to 63 letters, digits or hyphens, with no hyphen at either end, and the
    // whole name has at most 253 characters.
    static const QRegularExpression name(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return value.size() <= 253 && name.match(value).hasMatch();
}

bool isAddress(const QString& value) {
    return !QHostAddress(value).isNull();
}

bool isSubnet(const QString& value) {
    if (!value.contains(QLatin1Char('/')))
        return isAddress(value);
    const auto [address, prefix] = QHostAddress::parseSubnet(value);
    // parseSubnet gives a null address and prefix -1 when it fails.
    return !address.isNull() && prefix >= 0;
}

bool isEndpoint(const QString& value) {
    // The last colon is taken because IPv6 hosts contain colons: "[::1]:51820" splits into "[::1]"
    // and "51820". A colon at index 0 means an empty host.
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0 || !isNumberIn(value.mid(colon + 1), 1, 65535))
        return false;
    const QString host = value.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return QHostAddress(host.mid(1, host.size() - 2)).protocol() == QAbstractSocket::IPv6Protocol;
    return isAddress(host) || isHostName(host);
}

/// Each comma-separated item, trimmed, fits `fits`.
template <typename Fits> bool eachItem(const QString& value, Fits fits) {
    // An empty item, as in "a,,b" or after a trailing comma, fails every checker, so the whole
    // list is refused.
    for (const QString& item : value.split(QLatin1Char(','))) {
        if (!fits(item.trimmed()))
            return false;
    }
    return true;
}
} // namespace

namespace WgConfigValues {
QString problem(Setting setting, const QString& value) {
    if (hasControlCharacter(value))
        return QStringLiteral("contains a line break or control character");
    // The control check comes first, so an empty value can only reach this point without a
    // problem.
    if (value.isEmpty())
        return QString();
    switch (setting) {
    case Setting::Key:
        return isKey(value) ? QString() : QStringLiteral("not a WireGuard key");
    case Setting::Address:
    case Setting::AllowedIps:
        return eachItem(value, isSubnet) ? QString() : QStringLiteral("not a list of addresses");
    case Setting::Dns:
        // Resolver addresses, and search domains beside them.
        return eachItem(value, [](const QString& item) { return isAddress(item) || isHostName(item); })
                   ? QString()
                   : QStringLiteral("not a list of resolvers");
    case Setting::Mtu:
        return isNumberIn(value, 576, 65535) ? QString() : QStringLiteral("not an MTU");
    case Setting::Endpoint:
        return isEndpoint(value) ? QString() : QStringLiteral("not a host and port");
    case Setting::Keepalive:
        return isNumberIn(value, 0, 65535) ? QString() : QStringLiteral("not a keepalive interval");
    }
    // Reached only for a value outside the enumerators, for example one made by a cast.
    return QString();
}
} // namespace WgConfigValues
