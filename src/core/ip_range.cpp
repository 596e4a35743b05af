/*
 * Parses and prints CIDR ranges by hand. The text is split at the first "/", and the address is
 * read as a dotted quad or as IPv6 hex groups (at most one "::", with an optional dotted tail)
 * into 16 network-order bytes; the prefix is then checked against the family's bit count. parse()
 * accepts only what problem() accepts and re-reads the same trimmed text, and toString() prints
 * the canonical form that problem() offers as a hint.
 */
#include "core/ip_range.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

struct Address {
    std::array<std::uint8_t, 16> bytes{};
    IpRange::Family family = IpRange::Family::V4;
};

// One to three digits and no leading zero, so "0" passes but "01" and "033" are refused; the value
// must also be at most `max`.
std::optional<int> decimal(QStringView text, int max) {
    if (text.isEmpty() || text.size() > 3 || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value <= max ? std::optional(value) : std::nullopt;
}

bool parseV4(QStringView text, std::uint8_t* out) {
    int part = 0;
    // Empty pieces are kept, so "1..2.3" fails on the empty one; a fifth piece is refused before
    // it is written, which keeps the writes within out[0..3].
    for (QStringView piece : text.tokenize(u'.')) {
        const std::optional<int> value = decimal(piece, 255);
        if (part == 4 || !value)
            return false;
        out[part++] = static_cast<std::uint8_t>(*value);
    }
    return part == 4;
}

std::optional<int> hexGroup(QStringView text) {
    // At most four hex digits in either case, so the value never exceeds 0xffff and needs no range
    // check.
    if (text.isEmpty() || text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// Groups of one side of "::"; an IPv4 tail counts as two groups.
bool parseGroups(QStringView text, QList<std::uint16_t>& groups, bool tailMayBeV4) {
    if (text.isEmpty())
        return true;
    const QList<QStringView> pieces = text.split(u':');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (tailMayBeV4 && i == pieces.size() - 1 && pieces[i].contains(u'.')) {
            std::uint8_t v4[4];
            if (!parseV4(pieces[i], v4))
                return false;
            groups << static_cast<std::uint16_t>(v4[0] << 8 | v4[1]) << static_cast<std::uint16_t>(v4[2] << 8 | v4[3]);
            continue;
        }
        const std::optional<int> group = hexGroup(pieces[i]);
        if (!group)
            return false;
        groups << static_cast<std::uint16_t>(*group);
    }
    return true;
}

bool parseV6(QStringView text, std::uint8_t* out) {
    const qsizetype gap = text.indexOf(u"::");
    // A second "::" is refused; ":::" is caught too, since the search starts one character after
    // the first.
    if (gap >= 0 && text.indexOf(u"::", gap + 1) >= 0)
        return false;
    QList<std::uint16_t> head;
    QList<std::uint16_t> tail;
    if (gap < 0) {
        // Without "::" there must be exactly eight groups.
        if (!parseGroups(text, head, true) || head.size() != 8)
            return false;
    } else if (!parseGroups(text.first(gap), head, false) || !parseGroups(text.sliced(gap + 2), tail, true) ||
               head.size() + tail.size() > 7) {
        return false;
    }
    QList<std::uint16_t> groups = head;
    // Zeros fill the gap between head and tail: "2001:db8::" has two head groups, so six zero
    // groups are added.
    while (groups.size() + tail.size() < 8)
        groups << 0;
    groups << tail;
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(groups[i] & 0xff);
    }
    return true;
}

std::optional<Address> parseAddress(QStringView text) {
    Address address;
    // Any colon makes the text IPv6; everything else must be a dotted quad.
    if (text.contains(u':')) {
        address.family = IpRange::Family::V6;
        return parseV6(text, address.bytes.data()) ? std::optional(address) : std::nullopt;
    }
    return parseV4(text, address.bytes.data()) ? std::optional(address) : std::nullopt;
}

bool hostBitsClear(const IpRange& range) {
    for (int bit = range.prefixLength; bit < range.bitCount(); ++bit) {
        if (range.bytes[bit / 8] & (0x80 >> (bit % 8)))
            return false;
    }
    return true;
}

QString v6Text(const std::array<std::uint8_t, 16>& bytes) {
    std::array<int, 8> groups{};
    for (int i = 0; i < 8; ++i)
        groups[i] = bytes[2 * i] << 8 | bytes[2 * i + 1];
    // The longest run of two or more zero groups is written "::" (the first such run on a tie).
    int bestStart = -1;
    // Starting at 1 means a single zero group is never compressed.
    int bestLength = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[j] == 0)
            ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        // Jumps past a zero run, or steps one group when the group is not zero.
        i = j == i ? i + 1 : j;
    }
    QString text;
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            text += QStringLiteral("::");
            // Skips the rest of the run; the next group gets no extra colon because the text
            // already ends in ':'.
            i += bestLength - 1;
            continue;
        }
        if (!text.isEmpty() && !text.endsWith(u':'))
            text += u':';
        // Lowercase hex without leading zeros; 2001,db8,0,0,0,0,0,0 prints as "2001:db8::".
        text += QString::number(groups[i], 16);
    }
    return text;
}

QString tr(const char* text) {
    return QCoreApplication::translate("IpRange", text);
}

} // namespace

QString IpRange::toString() const {
    QString address;
    if (family == Family::V4)
        address = QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
    else
        address = v6Text(bytes);
    return address + u'/' + QString::number(prefixLength);
}

QString IpRange::problem(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return tr("Enter an address range, such as 192.168.1.0/24 or 2001:db8::/32.");
    const qsizetype slash = trimmed.indexOf(u'/');
    // A text without a slash is a bare address and skips the prefix checks.
    const std::optional<Address> address = parseAddress(slash < 0 ? trimmed : trimmed.first(slash));
    if (!address)
        return tr("This is not an IPv4 or IPv6 address.");
    const int bits = address->family == Family::V4 ? 32 : 128;
    if (slash >= 0) {
        const std::optional<int> prefix = decimal(trimmed.sliced(slash + 1), bits);
        if (!prefix)
            return tr("The part after \"/\" must be a number from 0 to %1.").arg(bits);
        IpRange range{address->bytes, address->family, *prefix};
        if (!hostBitsClear(range))
            return tr("The address has bits set past /%1; did you mean %2?").arg(*prefix).arg([&] {
                for (int bit = range.prefixLength; bit < range.bitCount(); ++bit)
                    range.bytes[bit / 8] &= static_cast<std::uint8_t>(~(0x80 >> (bit % 8)));
                return range.toString();
            }());
    }
    return {};
}

std::optional<IpRange> IpRange::parse(QStringView text) {
    // The dereferences below are valid only because problem() has already accepted this same text.
    if (!problem(text).isEmpty())
        return std::nullopt;
    const QStringView trimmed = text.trimmed();
    const qsizetype slash = trimmed.indexOf(u'/');
    const Address address = *parseAddress(slash < 0 ? trimmed : trimmed.first(slash));
    const int bits = address.family == Family::V4 ? 32 : 128;
    // A bare address becomes a single host, /32 or /128.
    const int prefix = slash < 0 ? bits : *decimal(trimmed.sliced(slash + 1), bits);
    return IpRange{address.bytes, address.family, prefix};
}
