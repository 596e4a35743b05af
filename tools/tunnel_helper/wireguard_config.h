#pragma once
// A WireGuard configuration as the client writes it, parsed and checked key by key. Nothing of the text is passed
// on as it came: only these fields leave the parser, and the helper renders its own files from them.

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

/// An IPv4 or IPv6 address in its canonical text (as inet_ntop writes it).
struct IpAddress {
    QString text;
    bool v6 = false;

    QString toString() const { return text; }
    bool operator==(const IpAddress&) const = default;
};

struct CidrAddress {
    IpAddress address;
    int prefix = 0;

    bool isIpv6() const { return address.v6; }
    bool isDefaultRoute() const { return prefix == 0; }
    QString toString() const { return address.text + QLatin1Char('/') + QString::number(prefix); }
    bool operator==(const CidrAddress&) const = default;
};

struct WireGuardEndpoint {
    IpAddress address;
    quint16 port = 0;

    /// "1.2.3.4:51820" or "[2001:db8::1]:51820".
    QString toString() const;
    bool operator==(const WireGuardEndpoint&) const = default;
};

struct WireGuardPeer {
    QString publicKey;
    QString presharedKey;
    QList<CidrAddress> allowedIps;
    WireGuardEndpoint endpoint;
    int persistentKeepalive = 0;
};

struct WireGuardConfig {
    QString privateKey;
    QList<CidrAddress> addresses;
    QList<IpAddress> dns;
    int mtu = 1420;
    WireGuardPeer peer;

    bool tunnelsIpv4() const;
    bool tunnelsIpv6() const;
    /// The text `wg setconf` reads: keys and the peer only, with `fwmark` set so the tunnel's own packets skip it.
    QString renderForWg(int fwmark) const;
    /// The same as a "set=1" request of wireguard-go's control protocol, keys in hex. With `replacedPeerKey` (the
    /// running peer's public key) it changes the running device the way `wg syncconf` does: that peer goes only
    /// when the key differs, and everything of the new peer is set, cleared values included.
    QByteArray renderForUapi(int fwmark, const QString& replacedPeerKey = QString()) const;
};

// Every address and route is a step of the bring-up: the lists are bounded, so no request keeps the helper (and
// every other client waiting behind it) busy for long.
inline constexpr qsizetype kMaxAddresses = 8;
inline constexpr qsizetype kMaxDnsServers = 8;
inline constexpr qsizetype kMaxAllowedIps = 64;

struct ConfigError {
    QString message;
};

/// Parses the text; any key outside the client's own set, a section other than one [Interface] and one [Peer],
/// or a value that does not check out gives an error that names the line.
std::variant<WireGuardConfig, ConfigError> parseWireGuardConfig(const QString& text);

/// A 32-byte key in standard base64 (44 characters ending in "=").
bool isWireGuardKey(const QString& text);
/// A plain dotted quad or IPv6 text; nothing for names, scope ids and other forms.
std::optional<IpAddress> parseIpAddress(const QString& text);
std::optional<CidrAddress> parseCidr(const QString& text, bool prefixRequired);
std::optional<WireGuardEndpoint> parseEndpoint(const QString& text);
