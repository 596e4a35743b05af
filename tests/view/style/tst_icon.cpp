// The icons and logos the client shows come from the pictures the build drew; at any size and scale they must look
// like the SVG drawn at that size, in the colour asked for, and every SVG of the assets must have its pictures.
#include "view/style/icon.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

namespace {

// The SVG drawn directly at `pixels`, as the client drew it before it went without an SVG renderer.
QImage drawnFromSvg(const QString& path, const QSize& pixels) {
    // QSvgRenderer fits the SVG's view box to the whole painter device, so the image size alone
    // sets how large the reference is drawn; the image has no device pixel ratio and is compared
    // pixel for pixel.
    QSvgRenderer renderer(path);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Starting fully transparent means pixels the SVG leaves uncovered keep alpha 0, and these
    // pixels count in the comparison too.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

// The mean difference of two same-sized pictures per channel, 0 to 255.
double meanDifference(const QImage& a, const QImage& b) {
    // Both pictures are converted to one premultiplied format so channels compare on the same
    // footing whatever format each came in; the loops take their bounds from the left picture, so
    // callers must pass pictures of equal size.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            // Each pixel adds at most 4 × 255 = 1020. For example, a 24 × 24 pair that differs by
            // 255 in one channel of every pixel sums to 576 × 255, and dividing by 4 × 576 gives
            // 63.75.
            sum += std::abs(qAlpha(p) - qAlpha(q)) + std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (4.0 * left.width() * left.height());
}

// The build must define KORVANE_ASSETS_DIR as a string literal; the tests read SVGs from its icons
// and images folders.
const QString assets = QStringLiteral(KORVANE_ASSETS_DIR);

} // namespace

class TestIcon : public QObject {
    Q_OBJECT
private slots:
    // Checks the icon set against the SVG folder in both directions. names() must equal the file
    // list exactly, so an extra or missing picture fails, and every listed name must give a
    // non-null pixmap at 24.
    void everySvgHasItsPictures() {
        QStringList svgs;
        // chopped(4) strips the ".svg" suffix, so "bell_off.svg" becomes "bell_off".
        for (const QString& file : QDir(assets + "/icons").entryList({QStringLiteral("*.svg")}, QDir::Files))
            svgs.append(file.chopped(4));
        // entryList is given no sort flag here, so its order is not fixed; sorting the list makes
        // the comparison meaningful, and it requires names() to come back sorted as well.
        svgs.sort();
        QCOMPARE(Icon::names(), svgs);
        for (const QString& name : svgs)
            QVERIFY2(!Icon::pixmap(name, 24, Qt::black).isNull(), qPrintable(name));
        // Unknown names must fail quietly: exists() is false, and pixmap() and logo() return null
        // pictures.
        QVERIFY(!Icon::exists(QStringLiteral("no_such_icon")));
        QVERIFY(Icon::pixmap(QStringLiteral("no_such_icon"), 24, Qt::black).isNull());
        QVERIFY(Icon::logo(QStringLiteral("no_such_logo"), 40).isNull());
        QVERIFY(!Icon::appIcon().isNull());
    }

    // The rows cover a prepared size, a size between the prepared ones, small and large sizes at
    // fractional and whole ratios, and a size above the largest; each row uses a different icon.
    void iconLooksLikeItsSvg_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addRow("prepared side") << "shield" << 24 << 1.0;
        QTest::addRow("prepared at 125 %%") << "gear" << 24 << 1.25;
        QTest::addRow("between prepared sides") << "bell_off" << 22 << 1.0;
        QTest::addRow("small, at 150 %%") << "check" << 14 << 1.5;
        QTest::addRow("large, at 200 %%") << "power" << 64 << 2.0;
        QTest::addRow("beyond the largest") << "globe" << 120 << 2.5;
    }
    void iconLooksLikeItsSvg() {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        const QColor colour(30, 140, 90);
        const QPixmap pixmap = Icon::pixmap(name, size, colour, ratio);
        // The physical side is the logical size times the ratio, rounded. For example, 24 at 1.25
        // gives 30, 14 at 1.5 gives 21, and 120 at 2.5 gives 300.
        const int pixels = qRound(size * ratio);
        QCOMPARE(pixmap.size(), QSize(pixels, pixels));
        // The pixmap must carry the ratio so that it paints at its logical size; for example, a 30
        // × 30 pixmap at 1.25 covers 24 × 24.
        QCOMPARE(pixmap.devicePixelRatio(), ratio);

        // The SVG's own colour gives way to the one asked for; its coverage stays.
        QImage expected = drawnFromSvg(assets + "/icons/" + name + ".svg", QSize(pixels, pixels));
        QPainter tint(&expected);
        // SourceIn keeps the destination's alpha and takes the fill's colour, which makes the
        // reference the SVG's coverage in the requested colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(expected.rect(), colour);
        // Painting must end before the image is read by the comparison.
        tint.end();
        const double difference = meanDifference(pixmap.toImage(), expected);
        // The mean must stay under 6 of 255 per channel across the whole picture; the failure
        // message carries the measured value.
        QVERIFY2(difference < 6, qPrintable(QString::number(difference)));
    }

    void logoLooksLikeItsSvg_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("height");
        QTest::addColumn<qreal>("ratio");
        QTest::addRow("prepared height") << "korvanelight" << 40 << 2.0;
        QTest::addRow("between prepared heights") << "korvanelogo" << 96 << 1.0;
        QTest::addRow("dark, at 125 %%") << "korvanedark" << 50 << 1.25;
    }
    void logoLooksLikeItsSvg() {
        QFETCH(QString, name);
        QFETCH(int, height);
        QFETCH(qreal, ratio);
        const QString path = assets + "/images/" + name + ".svg";
        // The SVG's own default size is used only for its aspect ratio.
        const QSizeF natural = QSvgRenderer(path).defaultSize();
        const QPixmap logo = Icon::logo(name, height, ratio);
        // For example, a height of 50 at 1.25 gives 62.5, which qRound makes 63.
        const int pixelHeight = qRound(height * ratio);
        QCOMPARE(logo.height(), pixelHeight);
        // The width must follow the SVG's aspect ratio to within one pixel of rounding; for
        // example, a 200 × 50 SVG at a pixel height of 80 expects a width of 320.
        QVERIFY(std::abs(logo.width() - pixelHeight * natural.width() / natural.height()) <= 1);
        // Logos keep their own colours, so the reference is the untinted SVG drawn at the logo's
        // exact pixel size.
        const double difference = meanDifference(logo.toImage(), drawnFromSvg(path, logo.size()));
        QVERIFY2(difference < 6, qPrintable(QString::number(difference)));
    }
};

// QTEST_MAIN creates the application object before the slots run, and QPixmap needs one to exist.
QTEST_MAIN(TestIcon)
#include "tst_icon.moc"
