#include "view/screens/desktop/splash_art_drawing.h"

#include "utils/icon.h"
#include "utils/my_font.h"

#include <QFontMetrics>
#include <QPainter>

QString SplashArt::taglineText() {
    return QStringLiteral("Secure VPN for Desktop");
}

QImage SplashArt::drawLogo(qreal ratio) {
    return Icon::logo(QStringLiteral("korvanelight"), logoHeight, ratio).toImage();
}

QImage SplashArt::drawTaglineMask(const QString& text, qreal ratio) {
    const QFont font = MyFont::outfitMedium(taglinePixelSize);
    // A little room around the text, so that no stroke touches the edge.
    const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, text) + QSize(4, 2);
    QImage mask(size * ratio, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return mask;
}

QString SplashArt::logoFileName(int scalePercent) {
    return QStringLiteral("logo_%1.png").arg(scalePercent);
}

QString SplashArt::taglineFileName(int scalePercent) {
    return QStringLiteral("tagline_%1.png").arg(scalePercent);
}
