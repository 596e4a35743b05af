#pragma once
// An IPv4 or IPv6 address range in CIDR form ("10.0.0.0/8", "2001:db8::/32"). The client checks what the user types
// with it and the tunnel helper checks what it is sent with the same code, so both accept exactly the same ranges.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

struct IpRange {
    enum class Family { V4, V6 };
    /// Address bytes in network order; an IPv4 range uses the first four.
    std::array<std::uint8_t, 16> bytes{};
    Family family = Family::V4;
    int prefixLength = 0;

    int bitCount() const { return family == Family::V4 ? 32 : 128; }
    int byteCount() const { return family == Family::V4 ? 4 : 16; }
    /// The canonical text: dotted quad, or IPv6 with the longest run of zero groups compressed, then "/prefix".
    QString toString() const;
    bool operator==(const IpRange&) const = default;

    /// Why a text is not a range, in words shown next to the field; empty when `text` is a range.
    static QString problem(QStringView text);
    /// The range `text` names: an address with "/prefix", or a bare address taken as one host. Refused: anything
    /// else, a prefix past the family's bits, and bits set after the prefix ("10.0.0.1/8" is a typing error, not
    /// 10.0.0.0/8).
    static std::optional<IpRange> parse(QStringView text);
};
