/*
 * Turns WireGuard configuration text into a WireGuardConfig, and renders that config back out for
 * `wg setconf` and for the "set=1" control request. Parser walks the text line by line, tracking
 * the current section and which required keys it has seen. It hands each value to the free
 * checkers (parseIpAddress, parseCidr, parseEndpoint, isWireGuardKey, parseBoundedInt), stops at
 * the first failure, and records that failure with its line number. Addresses go through inet_pton
 * and inet_ntop, so both renderers write canonical text taken from parsed fields only.
 */
#include "wireguard_config.h"

#include <QByteArray>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// Key names are matched case-sensitively: "privatekey" is refused as a key not accepted, while
// section headers match in any case.
const QStringList kInterfaceKeys = {QStringLiteral("PrivateKey"), QStringLiteral("Address"), QStringLiteral("DNS"),
                                    QStringLiteral("MTU")};
const QStringList kPeerKeys = {QStringLiteral("PublicKey"), QStringLiteral("PresharedKey"),
                               QStringLiteral("AllowedIPs"), QStringLiteral("Endpoint"),
                               QStringLiteral("PersistentKeepalive")};

// Empty items are dropped, so "a, ,b" gives two items and "Address = ," adds nothing, leaving it
// to the final "needs an Address" check.
QStringList splitList(const QString& value) {
    QStringList items;
    for (const QString& item : value.split(QLatin1Char(','))) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items << trimmed;
    }
    return items;
}

// The regex allows only one to six plain digits, with no sign or spaces, so toInt cannot overflow
// (at most 999999) and a failed conversion never reaches the range check. Leading zeros pass:
// "01420" gives 1420.
std::optional<int> parseBoundedInt(const QString& text, int low, int high) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int value = text.toInt();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// Holds the result and the running state for one parse. The seen flags record the required keys
// that parse checks once the last line has been read.
struct Parser {
    WireGuardConfig config;
    QString error;
    bool seenInterface = false;
    bool seenPeer = false;
    bool seenPrivateKey = false;
    bool seenPublicKey = false;
    bool seenEndpoint = false;

    // Returns false so every caller can write `return fail(...)`. Only the first error is kept,
    // because each caller returns at once.
    bool fail(int line, const QString& message) {
        error = QStringLiteral("line %1: %2").arg(line).arg(message);
        return false;
    }

    // Repeated Address or DNS lines append, and the caps count across all of them. A repeated
    // PrivateKey or MTU keeps the last value.
    bool interfaceKey(int line, const QString& key, const QString& value) {
        if (key == QLatin1String("PrivateKey")) {
            if (!isWireGuardKey(value))
                return fail(line, QStringLiteral("PrivateKey is not a 32-byte base64 key"));
            config.privateKey = value;
            seenPrivateKey = true;
        } else if (key == QLatin1String("Address")) {
            for (const QString& item : splitList(value)) {
                const auto cidr = parseCidr(item, false);
                if (!cidr)
                    return fail(line, QStringLiteral("Address \"%1\" is not an address or CIDR").arg(item));
                // The limit is checked before the append, so the eighth address is accepted and
                // the ninth fails with this line's number.
                if (config.addresses.size() >= kMaxAddresses)
                    return fail(line, QStringLiteral("at most %1 addresses are accepted").arg(kMaxAddresses));
                config.addresses << *cidr;
            }
        } else if (key == QLatin1String("DNS")) {
            for (const QString& item : splitList(value)) {
                const auto address = parseIpAddress(item);
                if (!address)
                    return fail(line, QStringLiteral("DNS \"%1\" is not an IP address").arg(item));
                if (config.dns.size() >= kMaxDnsServers)
                    return fail(line, QStringLiteral("at most %1 DNS servers are accepted").arg(kMaxDnsServers));
                config.dns << *address;
            }
        } else if (key == QLatin1String("MTU")) {
            const auto mtu = parseBoundedInt(value, 1280, 9000);
            if (!mtu)
                return fail(line, QStringLiteral("MTU must be a number from 1280 to 9000"));
            config.mtu = *mtu;
        }
        return true;
    }

    // Same pattern as interfaceKey. A repeated PublicKey or Endpoint overwrites the earlier one,
    // and AllowedIPs accumulate up to kMaxAllowedIps.
    bool peerKey(int line, const QString& key, const QString& value) {
        WireGuardPeer& peer = config.peer;
        if (key == QLatin1String("PublicKey")) {
            if (!isWireGuardKey(value))
                return fail(line, QStringLiteral("PublicKey is not a 32-byte base64 key"));
            peer.publicKey = value;
            seenPublicKey = true;
        } else if (key == QLatin1String("PresharedKey")) {
            if (!isWireGuardKey(value))
                return fail(line, QStringLiteral("PresharedKey is not a 32-byte base64 key"));
            peer.presharedKey = value;
        } else if (key == QLatin1String("AllowedIPs")) {
            for (const QString& item : splitList(value)) {
                const auto cidr = parseCidr(item, true);
                if (!cidr)
                    return fail(line, QStringLiteral("AllowedIPs \"%1\" is not a CIDR").arg(item));
                if (peer.allowedIps.size() >= kMaxAllowedIps)
                    return fail(line, QStringLiteral("at most %1 AllowedIPs are accepted").arg(kMaxAllowedIps));
                peer.allowedIps << *cidr;
            }
        } else if (key == QLatin1String("Endpoint")) {
            const auto endpoint = parseEndpoint(value);
            if (!endpoint)
                return fail(line, QStringLiteral("Endpoint must be an IP address and a port (host:port)"));
            peer.endpoint = *endpoint;
            seenEndpoint = true;
        } else if (key == QLatin1String("PersistentKeepalive")) {
            // 0 is accepted, and both renderers treat it as no keepalive.
            const auto seconds = parseBoundedInt(value, 0, 65535);
            if (!seconds)
                return fail(line, QStringLiteral("PersistentKeepalive must be a number from 0 to 65535"));
            peer.persistentKeepalive = *seconds;
        }
        return true;
    }

    bool parse(const QString& text) {
        enum class Section { None, Interface, Peer } section = Section::None;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const int line = i + 1;
            QString content = lines[i];
            // Everything from the first '#' is dropped, including a '#' inside a value. Base64
            // keys and addresses never contain one.
            const qsizetype hash = content.indexOf(QLatin1Char('#'));
            if (hash >= 0)
                content.truncate(hash);
            content = content.trimmed();
            if (content.isEmpty())
                continue;
            if (content.startsWith(QLatin1Char('['))) {
                if (content.compare(QLatin1String("[Interface]"), Qt::CaseInsensitive) == 0) {
                    if (seenInterface)
                        return fail(line, QStringLiteral("only one [Interface] section is accepted"));
                    seenInterface = true;
                    section = Section::Interface;
                } else if (content.compare(QLatin1String("[Peer]"), Qt::CaseInsensitive) == 0) {
                    if (seenPeer)
                        return fail(line, QStringLiteral("only one [Peer] section is accepted"));
                    seenPeer = true;
                    section = Section::Peer;
                } else {
                    return fail(line, QStringLiteral("unknown section %1").arg(content));
                }
                continue;
            }
            const qsizetype equals = content.indexOf(QLatin1Char('='));
            // Catches both a line with no '=' and a line that starts with '=', which would have an
            // empty key.
            if (equals <= 0)
                return fail(line, QStringLiteral("expected \"Key = value\""));
            const QString key = content.left(equals).trimmed();
            const QString value = content.mid(equals + 1).trimmed();
            // When no section is open this picks the interface list, but the check just below
            // fails first, so the list is never consulted.
            const QStringList& allowed = section == Section::Peer ? kPeerKeys : kInterfaceKeys;
            if (section == Section::None)
                return fail(line, QStringLiteral("key %1 outside a section").arg(key));
            if (!allowed.contains(key))
                return fail(line, QStringLiteral("key %1 is not accepted in [%2]")
                                      .arg(key, section == Section::Peer ? QStringLiteral("Peer")
                                                                         : QStringLiteral("Interface")));
            const bool ok = section == Section::Peer ? peerKey(line, key, value) : interfaceKey(line, key, value);
            if (!ok)
                return false;
        }
        if (!seenInterface || !seenPrivateKey)
            return fail(lines.size(), QStringLiteral("[Interface] with a PrivateKey is required"));
        if (config.addresses.isEmpty())
            return fail(lines.size(), QStringLiteral("[Interface] needs an Address"));
        if (!seenPeer || !seenPublicKey || !seenEndpoint || config.peer.allowedIps.isEmpty())
            return fail(lines.size(), QStringLiteral("[Peer] with PublicKey, Endpoint and AllowedIPs is required"));
        return true;
    }
};

// A key that passed isWireGuardKey decodes to 32 bytes, so the result is 64 hex characters, the
// form the control protocol takes.
QByteArray hexKey(const QString& base64) {
    return QByteArray::fromBase64(base64.toLatin1()).toHex();
}

} // namespace

QString WireGuardEndpoint::toString() const {
    // IPv6 hosts are bracketed so that the port's colon cannot be read as part of the address.
    const QString host = address.v6 ? QLatin1Char('[') + address.text + QLatin1Char(']') : address.text;
    return host + QLatin1Char(':') + QString::number(port);
}

bool WireGuardConfig::tunnelsIpv4() const {
    for (const CidrAddress& allowed : peer.allowedIps)
        if (!allowed.isIpv6() && allowed.isDefaultRoute())
            return true;
    return false;
}

bool WireGuardConfig::tunnelsIpv6() const {
    for (const CidrAddress& allowed : peer.allowedIps)
        if (allowed.isIpv6() && allowed.isDefaultRoute())
            return true;
    return false;
}

// Address, DNS and MTU are left out, because `wg setconf` does not read them. PresharedKey and a
// zero keepalive are left out when unset.
QString WireGuardConfig::renderForWg(int fwmark) const {
    QStringList allowed;
    for (const CidrAddress& cidr : peer.allowedIps)
        allowed << cidr.toString();
    QString text = QStringLiteral("[Interface]\nPrivateKey = %1\nFwMark = %2\n\n[Peer]\nPublicKey = %3\n")
                       .arg(privateKey)
                       .arg(fwmark)
                       .arg(peer.publicKey);
    if (!peer.presharedKey.isEmpty())
        text += QStringLiteral("PresharedKey = %1\n").arg(peer.presharedKey);
    text += QStringLiteral("AllowedIPs = %1\nEndpoint = %2\n")
                .arg(allowed.join(QStringLiteral(", ")), peer.endpoint.toString());
    if (peer.persistentKeepalive > 0)
        text += QStringLiteral("PersistentKeepalive = %1\n").arg(peer.persistentKeepalive);
    return text;
}

// replacedPeerKey picks one of three cases. Empty removes every peer. A different key removes only
// that peer. The same key updates the running peer in place.
QByteArray WireGuardConfig::renderForUapi(int fwmark, const QString& replacedPeerKey) const {
    QByteArray text = "set=1\nprivate_key=" + hexKey(privateKey) + "\nfwmark=" + QByteArray::number(fwmark) + '\n';
    if (replacedPeerKey.isEmpty())
        text += "replace_peers=true\n";
    else if (replacedPeerKey != peer.publicKey)
        text += "public_key=" + hexKey(replacedPeerKey) + "\nremove=true\n";
    text += "public_key=" + hexKey(peer.publicKey) + '\n';
    // All zeros is "no preshared key": a switch to a peer without one must not keep the last one's.
    text += "preshared_key=" + (peer.presharedKey.isEmpty() ? QByteArray(64, '0') : hexKey(peer.presharedKey)) + '\n';
    text += "endpoint=" + peer.endpoint.toString().toLatin1() + '\n';
    // Written even when 0, so a switch to a peer without keepalive clears the running interval.
    text += "persistent_keepalive_interval=" + QByteArray::number(peer.persistentKeepalive) + '\n';
    // Placed before the allowed_ip lines so that the previous peer's ranges are dropped rather
    // than added to.
    text += "replace_allowed_ips=true\n";
    for (const CidrAddress& cidr : peer.allowedIps)
        text += "allowed_ip=" + cidr.toString().toLatin1() + '\n';
    // The extra newline leaves an empty line, which ends the request.
    return text + '\n';
}

std::optional<IpAddress> parseIpAddress(const QString& text) {
    // Limits the characters and the length before inet_pton runs. Names, scope ids such as
    // "fe80::1%eth0", and anything over 45 characters fail here.
    static const QRegularExpression shape(QStringLiteral("^[0-9a-fA-F:.]{2,45}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QByteArray latin = text.toLatin1();
    // Any colon selects IPv6. Text with a colon that inet_pton rejects for IPv6 is refused rather
    // than retried as IPv4.
    const bool v6 = text.contains(QLatin1Char(':'));
    unsigned char binary[sizeof(in6_addr)];
    if (inet_pton(v6 ? AF_INET6 : AF_INET, latin.constData(), binary) != 1)
        return std::nullopt;
    char canonical[INET6_ADDRSTRLEN];
    // The round trip canonicalises the text: "2001:DB8:0:0::1" comes back as "2001:db8::1", so
    // equal addresses compare equal as text.
    if (!inet_ntop(v6 ? AF_INET6 : AF_INET, binary, canonical, sizeof(canonical)))
        return std::nullopt;
    return IpAddress{QString::fromLatin1(canonical), v6};
}

bool isWireGuardKey(const QString& text) {
    // 43 characters from the alphabet plus one '=' make 44 characters, which decode to 44/4*3 - 1
    // = 32 bytes.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9+/]{43}=$"));
    if (!shape.match(text).hasMatch())
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == 32;
}

std::optional<CidrAddress> parseCidr(const QString& text, bool prefixRequired) {
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    const QString host = slash < 0 ? text : text.left(slash);
    const auto address = parseIpAddress(host);
    if (!address)
        return std::nullopt;
    const int maxPrefix = address->v6 ? 128 : 32;
    if (slash < 0) {
        if (prefixRequired)
            return std::nullopt;
        return CidrAddress{*address, maxPrefix};
    }
    const auto prefix = parseBoundedInt(text.mid(slash + 1), 0, maxPrefix);
    if (!prefix)
        return std::nullopt;
    return CidrAddress{*address, *prefix};
}

std::optional<WireGuardEndpoint> parseEndpoint(const QString& text) {
    QString host;
    QString port;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QStringLiteral("]:"));
        if (close < 0)
            return std::nullopt;
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
        if (!host.contains(QLatin1Char(':')))
            return std::nullopt;
    } else {
        // The last colon splits off the port. A host that still holds a colon means unbracketed
        // IPv6, so "2001:db8::1:51820" is refused. A leading colon, or no colon at all, also
        // fails.
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0)
            return std::nullopt;
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (host.contains(QLatin1Char(':')))
            return std::nullopt;
    }
    const auto address = parseIpAddress(host);
    // The port must be 1 to 65535, so port 0 and hostnames such as "vpn.example:51820" are
    // refused.
    const auto portNumber = parseBoundedInt(port, 1, 65535);
    if (!address || !portNumber)
        return std::nullopt;
    return WireGuardEndpoint{*address, static_cast<quint16>(*portNumber)};
}

std::variant<WireGuardConfig, ConfigError> parseWireGuardConfig(const QString& text) {
    // Each call uses a fresh Parser, so no section or seen flag carries over from an earlier text.
    Parser parser;
    if (!parser.parse(text))
        return ConfigError{parser.error};
    return parser.config;
}
