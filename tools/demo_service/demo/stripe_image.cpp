/*
 * Writes a PNG file by hand from a list of colours. stripedPng lays out raw RGB rows, compresses
 * them and wraps the header, image data and end marker in chunks. chunk frames each piece with its
 * length and a checksum from crc32, and bigEndian writes the 32-bit fields. parseColour turns seed
 * colour text into the 0xRRGGBB values the stripes use.
 */
#include "demo/stripe_image.h"

#include <QtEndian>

#include <array>

namespace demo {
namespace {

quint32 crc32(const QByteArray& data) {
    // The 256-entry lookup table is built once, on the first call, through a function-local
    // static.
    static const auto table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 c = 0xFFFFFFFFU;
    for (const char byte : data)
        c = table[(c ^ static_cast<quint8>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFU;
}

QByteArray bigEndian(quint32 value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    // The length field counts only the data; the checksum covers the type and the data but not the
    // length.
    return bigEndian(static_cast<quint32>(data.size())) + type + data + bigEndian(crc32(type + data));
}

} // namespace

quint32 parseColour(const QString& text) {
    bool ok = false;
    const quint32 value = text.mid(1).toUInt(&ok, 16);
    // "#FF8800" gives 0xFF8800, while "FF8800" or "#FF88" fall back to grey because their size is
    // not 7.
    return text.size() == 7 && text.startsWith(QLatin1Char('#')) && ok ? value : 0x808080U;
}

QByteArray stripedPng(const QList<quint32>& colours, StripeDirection direction, int width, int height) {
    // An empty list draws one grey stripe, so the index below always finds a colour.
    const QList<quint32> stripes = colours.isEmpty() ? QList<quint32>{0x808080U} : colours;
    QByteArray raw;
    // With the default size this is 32 × (1 + 48 × 3) = 4640 bytes: one filter byte plus three
    // bytes per pixel on each row.
    raw.reserve(height * (1 + width * 3));
    for (int y = 0; y < height; ++y) {
        raw.append('\0'); // filter type "none"
        for (int x = 0; x < width; ++x) {
            // Integer division gives equal bands: 3 colours over the default 32 rows give rows
            // 0–10, 11–21 and 22–31.
            const int along =
                direction == StripeDirection::Horizontal ? y * stripes.size() / height : x * stripes.size() / width;
            const quint32 colour = stripes.at(along);
            raw.append(static_cast<char>((colour >> 16) & 0xFF));
            raw.append(static_cast<char>((colour >> 8) & 0xFF));
            raw.append(static_cast<char>(colour & 0xFF));
        }
    }
    QByteArray header = bigEndian(static_cast<quint32>(width)) + bigEndian(static_cast<quint32>(height));
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, deflate, no filter, no interlace
    // qCompress gives a 4-byte length followed by exactly the zlib stream that IDAT wants.
    const QByteArray zlibStream = qCompress(raw).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlibStream) + chunk("IEND", {});
}

} // namespace demo
