#include "view/screens/desktop/splash_art.h"

#include "view/screens/desktop/splash_art_drawing.h"

#include <QResource>

#include <algorithm>
#include <cmath>

// The build's pictures live in the client library; a static library needs them registered by hand.
static void registerPreparedArt() {
    static const bool done = [] {
        Q_INIT_RESOURCE(splash_art);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

/// The prepared picture `fileName(scale)` for `ratio`, null when the build drew none for that scale.
template <typename FileName> QImage prepared(FileName fileName, qreal ratio) {
    const int percent = int(std::lround(ratio * 100));
    if (std::abs(ratio * 100 - percent) > 0.01 ||
        std::find(SplashArt::preparedScales.begin(), SplashArt::preparedScales.end(), percent) ==
            SplashArt::preparedScales.end())
        return QImage();
    registerPreparedArt();
    return SplashArt::pictureFromStored(QResource(QStringLiteral(":/splash/") + fileName(percent)).uncompressedData(),
                                        ratio);
}

} // namespace

QPixmap SplashArt::logo(qreal ratio) {
    QImage image = prepared(logoFileName, ratio);
    if (image.isNull())
        image = drawLogo(ratio);
    return QPixmap::fromImage(std::move(image));
}

QImage SplashArt::taglineMask(const QString& text, qreal ratio) {
    QImage mask = text == taglineText() ? prepared(taglineFileName, ratio) : QImage();
    return mask.isNull() ? drawTaglineMask(text, ratio) : mask;
}
