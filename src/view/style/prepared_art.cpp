/*
 * Converts prepared pictures to and from a bare byte layout, and picks which prepared size to
 * read. stored writes a header of width, height and format as three quint32 values, then the raw
 * rows. fromStored reads that header back, checks it against the total length and copies the rows
 * into a fresh image. nearestLarger and the path helpers choose the folder a given size is read
 * from.
 */
#include "view/style/prepared_art.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <span>

namespace {

std::span<const int> sizesOf(PreparedArt::Kind kind) {
    if (kind == PreparedArt::Kind::icon)
        return PreparedArt::iconSides;
    return PreparedArt::logoHeights;
}

QImage::Format storedFormat(PreparedArt::Kind kind) {
    return kind == PreparedArt::Kind::icon ? QImage::Format_Alpha8 : QImage::Format_ARGB32_Premultiplied;
}

} // namespace

QString PreparedArt::resourceFolder(Kind kind, int pixels) {
    return (kind == Kind::icon ? QStringLiteral(":/art/icons/%1") : QStringLiteral(":/art/images/%1")).arg(pixels);
}

QString PreparedArt::resourcePath(Kind kind, const QString& name, int pixels) {
    return QStringLiteral("%1/%2").arg(resourceFolder(kind, pixels), name);
}

QByteArray PreparedArt::stored(Kind kind, const QImage& image) {
    const QImage pixels = image.convertToFormat(storedFormat(kind));
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Rows are written without any scan-line padding QImage may keep, so a reader can expect
    // exactly width times bytes per pixel times height bytes after the header.
    const int rowBytes = pixels.width() * pixels.depth() / 8;
    stream << quint32(pixels.width()) << quint32(pixels.height()) << quint32(pixels.format());
    for (int row = 0; row < pixels.height(); ++row)
        stream.writeRawData(reinterpret_cast<const char*>(pixels.constScanLine(row)), rowBytes);
    return bytes;
}

QImage PreparedArt::fromStored(const QByteArray& bytes) {
    QDataStream stream(bytes);
    quint32 width = 0;
    quint32 height = 0;
    quint32 format = 0;
    stream >> width >> height >> format;
    if (stream.status() != QDataStream::Ok || width == 0 || height == 0 || width > 4096 || height > 4096 ||
        (format != QImage::Format_Alpha8 && format != QImage::Format_ARGB32_Premultiplied))
        return QImage();
    QImage image(static_cast<int>(width), static_cast<int>(height), static_cast<QImage::Format>(format));
    const int rowBytes = image.width() * image.depth() / 8;
    // The 12 is the three quint32 header fields. A 24×24 Alpha8 icon must carry exactly 576 pixel
    // bytes (24 × 24 × 1); any other length is rejected instead of being read short.
    if (bytes.size() - 12 != qsizetype(rowBytes) * image.height())
        return QImage();
    for (int row = 0; row < image.height(); ++row)
        stream.readRawData(reinterpret_cast<char*>(image.scanLine(row)), rowBytes);
    return image;
}

int PreparedArt::nearestLarger(Kind kind, int pixels) {
    const std::span<const int> sizes = sizesOf(kind);
    // The size arrays must be ascending for lower_bound. Asking for 50 icon pixels gives 60, and
    // anything above 216 falls back to the largest side, 216.
    const auto found = std::lower_bound(sizes.begin(), sizes.end(), pixels);
    return found == sizes.end() ? sizes.back() : *found;
}
