// The AllowedIPs complement. Each input line is a range; a line that starts with "-" is excluded, any other is
// routed. The result must hold exactly the routed addresses that no excluded range holds, checked at every edge of
// every range, and must be the fewest ranges: canonical, in order, apart, and no two halves of one block.
// The same ranges, excluded from a tunnel's configuration, must never route the peer's own endpoint into the tunnel.
#include "fuzz_check.h"

#include "service/wireguard/allowed_ips_complement.h"
#include "service/wireguard/config_builder.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

// Keeps a run short: the work grows with the square of the ranges.
constexpr qsizetype maxRanges = 48;

bool holds(const IpRange& range, const IpRange& address) {
    if (range.family != address.family)
        return false;
    for (int bit = 0; bit < range.prefixLength; ++bit) {
        const auto byte = static_cast<size_t>(bit / 8);
        const int shift = 7 - bit % 8;
        if (((range.bytes[byte] >> shift) & 1) != ((address.bytes[byte] >> shift) & 1))
            return false;
    }
    return true;
}

bool anyHolds(const QList<IpRange>& ranges, const IpRange& address) {
    for (const IpRange& range : ranges)
        if (holds(range, address))
            return true;
    return false;
}

// The first or the last address of a range, one address wide.
IpRange edge(const IpRange& range, bool last) {
    IpRange address = range;
    for (int bit = range.prefixLength; bit < range.bitCount(); ++bit) {
        const auto byte = static_cast<size_t>(bit / 8);
        const auto mask = static_cast<std::uint8_t>(1 << (7 - bit % 8));
        address.bytes[byte] = last ? address.bytes[byte] | mask : address.bytes[byte] & ~mask;
    }
    address.prefixLength = range.bitCount();
    return address;
}

// The address next to `address` (one up or one down), or nothing past the end of the family.
std::optional<IpRange> neighbour(IpRange address, bool up) {
    for (int byte = address.byteCount() - 1; byte >= 0; --byte) {
        std::uint8_t& value = address.bytes[static_cast<size_t>(byte)];
        const std::uint8_t wrapped = up ? 0xff : 0x00;
        const bool carries = value == wrapped;
        value = static_cast<std::uint8_t>(up ? value + 1 : value - 1);
        if (!carries)
            return address;
    }
    return std::nullopt;
}

bool before(const IpRange& a, const IpRange& b) {
    if (a.family != b.family)
        return a.family == IpRange::Family::V4;
    return a.bytes < b.bytes;
}

void checkComplement(const QList<IpRange>& routed, const QList<IpRange>& excluded) {
    const QList<IpRange> kept = AllowedIpsComplement::subtract(routed, excluded);
    QList<IpRange> probes;
    for (const QList<IpRange>* list : {&routed, &excluded, &kept})
        for (const IpRange& range : *list)
            for (bool last : {false, true}) {
                const IpRange address = edge(range, last);
                probes << address;
                if (const std::optional<IpRange> next = neighbour(address, last))
                    probes << *next;
            }
    for (const IpRange& address : probes)
        FUZZ_CHECK(anyHolds(kept, address) == (anyHolds(routed, address) && !anyHolds(excluded, address)));
    for (qsizetype i = 0; i < kept.size(); ++i) {
        FUZZ_CHECK(IpRange::parse(kept.at(i).toString()) == kept.at(i));
        if (i == 0)
            continue;
        const IpRange& previous = kept.at(i - 1);
        // In order and apart: the previous range ends before this one starts.
        FUZZ_CHECK(before(previous, kept.at(i)) && !holds(previous, edge(kept.at(i), false)));
        FUZZ_CHECK(!holds(kept.at(i), edge(previous, false)));
        // Two halves of one block would be one range.
        const bool halves =
            previous.family == kept.at(i).family && previous.prefixLength == kept.at(i).prefixLength &&
            previous.prefixLength > 0 && neighbour(edge(previous, true), true) == edge(kept.at(i), false) &&
            holds(IpRange{previous.bytes, previous.family, previous.prefixLength - 1}, edge(kept.at(i), false));
        FUZZ_CHECK(!halves);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<IpRange> routed;
    QList<IpRange> excluded;
    QStringList excludedTexts;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (routed.size() + excluded.size() >= maxRanges)
            break;
        const bool out = line.startsWith(QLatin1Char('-'));
        const std::optional<IpRange> range = IpRange::parse(out ? line.mid(1) : line);
        if (!range)
            continue;
        (out ? excluded : routed) << *range;
        if (out)
            excludedTexts << range->toString();
    }
    checkComplement(routed, excluded);

    // The same input as a tunnel: the endpoint is the first routed host, the excluded ranges are the user's.
    if (routed.isEmpty())
        return 0;
    const IpRange endpoint = edge(routed.first(), false);
    const QString host =
        endpoint.family == IpRange::Family::V4
            ? endpoint.toString().section(QLatin1Char('/'), 0, 0)
            : QLatin1Char('[') + endpoint.toString().section(QLatin1Char('/'), 0, 0) + QLatin1Char(']');
    const QString config = QStringLiteral("[Interface]\nPrivateKey = k\nDNS = 10.66.0.1\n\n[Peer]\nPublicKey = p\n"
                                          "AllowedIPs = 0.0.0.0/0, ::/0\nEndpoint = %1:51820\n")
                               .arg(host);
    const QString narrowed = WgConfigBuilder::excludeRanges(config, excludedTexts);
    if (excludedTexts.isEmpty()) {
        FUZZ_CHECK(narrowed == config);
        return 0;
    }
    const QStringList allowed = narrowed.split(QLatin1Char('\n')).filter(QStringLiteral("AllowedIPs = "));
    FUZZ_CHECK(allowed.size() == 1);
    QList<IpRange> tunnelled;
    for (const QString& item : allowed.first().mid(13).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const std::optional<IpRange> range = IpRange::parse(item);
        FUZZ_CHECK(range.has_value());
        tunnelled << *range;
    }
    FUZZ_CHECK(!anyHolds(tunnelled, endpoint));
    // The resolver stays inside, unless it is the endpoint itself.
    const IpRange resolver = *IpRange::parse(QStringLiteral("10.66.0.1"));
    FUZZ_CHECK(anyHolds(tunnelled, resolver) || resolver == endpoint);
    return 0;
}
