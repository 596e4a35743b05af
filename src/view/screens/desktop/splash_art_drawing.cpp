/*
 * Draws the splash's logo and tagline mask and defines how the build's prepared pictures are named
 * and stored. The logo comes from the icon set at the logo height. The tagline is rendered white
 * on transparent, so a painter can recolour it afterwards. storedPicture and pictureFromStored
 * turn an image into a plain block and back: width and height as two quint32 (QDataStream writes
 * them big-endian), then each row's premultiplied ARGB32 pixels, four bytes per pixel.
 */
#include "view/screens/desktop/splash_art_drawing.h"

#include "view/style/icon.h"
#include "view/style/text_styles.h"

#include <QIODevice>
#include <QDataStream>
#include <QFontMetrics>
#include <QPainter>

#include <cstring>

QString SplashArt::taglineText() {
    return QStringLiteral("Secure VPN for Desktop");
}

QImage SplashArt::drawLogo(qreal ratio) {
    return Icon::logo(QStringLiteral("korvanelight"), logoHeight, ratio).toImage();
}

QImage SplashArt::drawTaglineMask(const QString& text, qreal ratio) {
    const QFont font = TextStyles::outfitMedium(taglinePixelSize);
    // A little room around the text, so that no stroke touches the edge.
    const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, text) + QSize(4, 2);
    // Sizes are logical, so the image is allocated at size times ratio. For example, text
    // measuring 200×22 at ratio 1.5 becomes 204×24 logical and 306×36 device pixels.
    QImage mask(size * ratio, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return mask;
}

// For example, scale 125 gives "logo_125.argb"; prepared() in splash_art.cpp looks this name up
// under ":/splash/".
QString SplashArt::logoFileName(int scalePercent) {
    return QStringLiteral("logo_%1.argb").arg(scalePercent);
}

QString SplashArt::taglineFileName(int scalePercent) {
    return QStringLiteral("tagline_%1.argb").arg(scalePercent);
}

namespace {
constexpr QImage::Format storedFormat = QImage::Format_ARGB32_Premultiplied;
}

// Each row writes exactly width × 4 bytes, so the block is always 8 + width × height × 4 bytes
// long, which is the length pictureFromStored demands.
QByteArray SplashArt::storedPicture(const QImage& image) {
    const QImage pixels = image.convertToFormat(storedFormat);
    QByteArray stored;
    QDataStream stream(&stored, QIODevice::WriteOnly);
    stream << quint32(pixels.width()) << quint32(pixels.height());
    for (int row = 0; row < pixels.height(); ++row)
        stream.writeRawData(reinterpret_cast<const char*>(pixels.constScanLine(row)), pixels.width() * 4);
    return stored;
}

QImage SplashArt::pictureFromStored(const QByteArray& stored, qreal ratio) {
    QDataStream stream(stored);
    quint32 width = 0;
    quint32 height = 0;
    stream >> width >> height;
    constexpr qsizetype header = 8;
    // Anything that does not match the layout exactly gives a null image: a short header, a zero
    // side, a side over 16384, or a length off by even one byte. For example, a 100×50 picture
    // must be 8 + 20000 = 20008 bytes; the caller then draws the picture itself.
    if (stream.status() != QDataStream::Ok || width == 0 || height == 0 || width > 16384 || height > 16384 ||
        stored.size() != header + qsizetype(width) * height * 4)
        return QImage();
    QImage image(int(width), int(height), storedFormat);
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(image.scanLine(row), stored.constData() + header + qsizetype(row) * width * 4, width * 4);
    image.setDevicePixelRatio(ratio);
    return image;
}
