#include "service/wireguard/allowed_ips_complement.h"

namespace {

// Whether the first `bits` bits of both addresses agree.
bool samePrefix(const IpRange& a, const IpRange& b, int bits) {
    const int whole = bits / 8;
    for (int i = 0; i < whole; ++i)
        if (a.bytes[static_cast<size_t>(i)] != b.bytes[static_cast<size_t>(i)])
            return false;
    const int rest = bits % 8;
    if (rest == 0)
        return true;
    const auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
    return (a.bytes[static_cast<size_t>(whole)] & mask) == (b.bytes[static_cast<size_t>(whole)] & mask);
}

enum class Cover { none, part, whole };

// How the ranges of one list cover the block `node`.
Cover coverOf(const QList<IpRange>& ranges, const IpRange& node) {
    Cover cover = Cover::none;
    for (const IpRange& range : ranges) {
        if (range.prefixLength <= node.prefixLength && samePrefix(range, node, range.prefixLength))
            return Cover::whole;
        if (range.prefixLength > node.prefixLength && samePrefix(range, node, node.prefixLength))
            cover = Cover::part;
    }
    return cover;
}

// Appends the blocks of `node` that stay; true when that is the whole of `node` (then it appended `node` alone).
// Two halves that both stay whole become their parent, so every block appended is as large as it can be.
bool collect(const QList<IpRange>& routed, const QList<IpRange>& excluded, const IpRange& node, QList<IpRange>& kept) {
    const Cover inside = coverOf(routed, node);
    const Cover outside = coverOf(excluded, node);
    if (inside == Cover::none || outside == Cover::whole)
        return false;
    if (inside == Cover::whole && outside == Cover::none) {
        kept << node;
        return true;
    }
    // Only a block wider than one address can be covered in part.
    IpRange low = node;
    low.prefixLength = node.prefixLength + 1;
    IpRange high = low;
    high.bytes[static_cast<size_t>(node.prefixLength / 8)] |=
        static_cast<std::uint8_t>(0x80 >> (node.prefixLength % 8));
    const bool lowWhole = collect(routed, excluded, low, kept);
    const bool highWhole = collect(routed, excluded, high, kept);
    if (!lowWhole || !highWhole)
        return false;
    kept.removeLast();
    kept.removeLast();
    kept << node;
    return true;
}

QList<IpRange> ofFamily(const QList<IpRange>& ranges, IpRange::Family family) {
    QList<IpRange> chosen;
    for (const IpRange& range : ranges)
        if (range.family == family)
            chosen << range;
    return chosen;
}

} // namespace

namespace AllowedIpsComplement {

QList<IpRange> subtract(const QList<IpRange>& routed, const QList<IpRange>& excluded) {
    QList<IpRange> result;
    for (IpRange::Family family : {IpRange::Family::V4, IpRange::Family::V6}) {
        IpRange everything;
        everything.family = family;
        collect(ofFamily(routed, family), ofFamily(excluded, family), everything, result);
    }
    return result;
}

} // namespace AllowedIpsComplement
