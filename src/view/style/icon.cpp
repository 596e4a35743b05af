#include "view/style/icon.h"

#include "view/style/prepared_art.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>

// The pictures are compiled into the client library; a static library needs them registered by hand.
static void registerArt() {
    static const bool done = [] {
        Q_INIT_RESOURCE(icon_art);
        Q_INIT_RESOURCE(icon_art_large);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

using PreparedArt::Kind;

QImage read(Kind kind, const QString& name, int pixels) {
    registerArt();
    QFile file(PreparedArt::resourcePath(kind, name, PreparedArt::nearestLarger(kind, pixels)));
    return file.open(QIODevice::ReadOnly) ? PreparedArt::fromStored(file.readAll()) : QImage();
}

// An icon's coverage is read once: pages repaint their icons often, at sizes and colours not drawn before. A logo is
// read again when it is asked for (a theme or scale change); its shower keeps what it was drawn into.
QImage prepared(Kind kind, const QString& name, int pixels) {
    if (kind == Kind::logo)
        return read(kind, name, pixels);
    static QHash<QString, QImage> coverage;
    const QString key = PreparedArt::resourcePath(kind, name, PreparedArt::nearestLarger(kind, pixels));
    const auto found = coverage.constFind(key);
    if (found != coverage.constEnd())
        return *found;
    const QImage image = read(kind, name, pixels);
    coverage.insert(key, image);
    return image;
}

QImage scaledTo(const QImage& image, const QSize& pixels) {
    if (image.size() == pixels)
        return image;
    return image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Draws on demand for whatever size and state a view asks.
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
    const int pixels = qRound(size * devicePixelRatio);
    const QImage coverage = prepared(Kind::icon, name, pixels);
    if (coverage.isNull() || pixels <= 0)
        return QPixmap();
    // The coverage is kept, the colour is the one asked for.
    QImage image = scaledTo(coverage, QSize(pixels, pixels)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
    const int pixelHeight = qRound(height * devicePixelRatio);
    const QImage picture = prepared(Kind::logo, name, pixelHeight);
    if (picture.isNull() || pixelHeight <= 0)
        return QPixmap();
    const int pixelWidth = qRound(qreal(pixelHeight) * picture.width() / picture.height());
    QPixmap result = QPixmap::fromImage(scaledTo(picture, QSize(pixelWidth, pixelHeight)));
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon Icon::appIcon() {
    // Window systems ask for every size an icon has, so it holds only the title bar's and the task switcher's;
    // the executable's own icon (Windows) carries the large ones.
    QIcon icon;
    for (const int side : PreparedArt::logoHeights) {
        if (side > 64)
            break;
        icon.addPixmap(QPixmap::fromImage(prepared(Kind::logo, QStringLiteral("korvane_window"), side)));
    }
    return icon;
}

bool Icon::exists(const QString& name) {
    registerArt();
    return QFile::exists(PreparedArt::resourcePath(Kind::icon, name, PreparedArt::iconSides.front()));
}

QStringList Icon::names() {
    registerArt();
    QStringList result =
        QDir(PreparedArt::resourceFolder(Kind::icon, PreparedArt::iconSides.front())).entryList(QDir::Files);
    result.sort();
    return result;
}
