#include "view/style/icon.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in the client library; a static library needs them registered by hand.
static void registerAssets() {
    static const bool done = [] {
        Q_INIT_RESOURCE(korvane);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

QString iconPath(const QString& name) {
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

QImage render(const QString& path, const QSize& pixels) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || pixels.isEmpty())
        return QImage();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

// Renders on demand for whatever size and state a view asks.
class TintedIconEngine : public QIconEngine {
public:
    TintedIconEngine(QString name, QColor colour) : m_name(std::move(name)), m_colour(colour) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor colour = m_colour;
        if (mode == QIcon::Disabled)
            colour.setAlphaF(0.38f);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = qMin(rect.width(), rect.height());
        const QPixmap image = Icon::pixmap(m_name, side, colour, ratio);
        painter->drawPixmap(
            QRect(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side), image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap result(size);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return result;
    }
    QIconEngine* clone() const override { return new TintedIconEngine(m_name, m_colour); }

private:
    QString m_name;
    QColor m_colour;
};

} // namespace

QPixmap Icon::pixmap(const QString& name, int size, const QColor& colour, qreal devicePixelRatio) {
    // Buttons and lists ask on every paint: each icon is drawn once per size, colour and pixel ratio.
    static QHash<QString, QPixmap> drawn;
    const QString key = QStringLiteral("%1 %2 %3@%4").arg(name).arg(size).arg(colour.rgba()).arg(devicePixelRatio);
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    registerAssets();
    const int pixels = qRound(size * devicePixelRatio);
    QImage image = render(iconPath(name), QSize(pixels, pixels));
    if (image.isNull())
        return QPixmap();
    // The drawing's own colour is replaced, its coverage kept.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    painter.end();
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    drawn.insert(key, result);
    return result;
}

QIcon Icon::icon(const QString& name, const QColor& colour) {
    return QIcon(new TintedIconEngine(name, colour));
}

QPixmap Icon::logo(const QString& name, int height, qreal devicePixelRatio) {
    registerAssets();
    const QString path = QStringLiteral(":/images/%1.svg").arg(name);
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QPixmap();
    const QSizeF natural = renderer.defaultSize();
    const int pixelHeight = qRound(height * devicePixelRatio);
    const int pixelWidth = qRound(pixelHeight * natural.width() / natural.height());
    QPixmap result = QPixmap::fromImage(render(path, QSize(pixelWidth, pixelHeight)));
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon Icon::appIcon() {
    registerAssets();
    return QIcon(QStringLiteral(":/images/korvane_window.svg"));
}

bool Icon::exists(const QString& name) {
    registerAssets();
    return QFile::exists(iconPath(name));
}

QStringList Icon::names() {
    registerAssets();
    QStringList result;
    for (const QString& file : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files))
        result.append(file.chopped(4));
    result.sort();
    return result;
}
