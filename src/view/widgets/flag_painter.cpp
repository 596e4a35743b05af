/*
 * Draws server flags from a process-wide pixmap cache, keyed by everything that changes the
 * result. For a non-empty URL, paint first tries the picture, which is decoded from FlagCache
 * bytes once and rounded. Otherwise it draws an emoji tile that is built and cached on first use.
 * Missing bytes trigger a download and are not cached, so a later paint tries again.
 */
#include "view/widgets/flag_painter.h"

#include "model/country_emoji.h"
#include "service/flag_cache.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal flagRadius = 6;
}

FlagPainter::FlagPainter(FlagCache* cache) : m_cache(cache) {}

FlagCache* FlagPainter::defaultCache() {
    return FlagCache::instance();
}

namespace {

/// Finished flags and tiles of the process; a null pixmap marks bytes that do not decode.
QHash<QString, QPixmap>& finished() {
    // Entries are never removed, so each key is rendered at most once per process.
    static QHash<QString, QPixmap> pictures;
    return pictures;
}

QPixmap roundedCanvas(QSize size, qreal ratio) {
    // The canvas is sized in device pixels and tagged with the ratio. At ratio 2, a 24x16 tile is
    // a 48x32 pixmap that is drawn at 24x16.
    QPixmap canvas(QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)));
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    return canvas;
}

QPainterPath roundedTile(QSize size) {
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), flagRadius, flagRadius);
    return rounded;
}

} // namespace

void FlagPainter::paint(QPainter& painter, const QRect& rect, const QString& url, const QString& country,
                        const QColor& tile, qreal emojiScale) {
    // Without a paint device, the ratio falls back to 1.0.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (const QPixmap* flag = url.isEmpty() ? nullptr : picture(url, rect.size(), ratio)) {
        painter.drawPixmap(rect.topLeft(), *flag);
        return;
    }
    painter.drawPixmap(rect.topLeft(), emojiTile(country, rect.size(), tile, emojiScale, painter.font(), ratio));
}

const QPixmap& FlagPainter::emojiTile(const QString& country, QSize size, const QColor& tile, qreal emojiScale,
                                      const QFont& font, qreal ratio) {
    // Size, ratio, colour, scale, font family and country all go into the key, because each one
    // changes the tile's pixels. The "tile" prefix keeps these keys apart from picture keys, which
    // start with a digit.
    const QString key = QStringLiteral("tile %1x%2@%3 %4 %5 %6 %7")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(tile.rgba())
                            .arg(emojiScale)
                            .arg(font.family(), country);
    auto found = finished().constFind(key);
    if (found != finished().constEnd())
        return *found;
    QPixmap canvas = roundedCanvas(size, ratio);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedTile(size), tile);
    QFont emoji = font;
    // The emoji's pixel size follows the tile height, with a minimum of 1. A 24-high tile at scale
    // 0.6 gets 14 pixels.
    emoji.setPixelSize(qMax(1, qRound(size.height() * emojiScale)));
    painter.setFont(emoji);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, countryToEmoji(country));
    painter.end();
    return *finished().insert(key, canvas);
}

const QPixmap* FlagPainter::picture(const QString& url, QSize size, qreal ratio) {
    const QString key = QStringLiteral("%1x%2@%3 %4").arg(size.width()).arg(size.height()).arg(ratio).arg(url);
    if (const auto found = finished().constFind(key); found != finished().constEnd())
        return found->isNull() ? nullptr : &*found;
    if (!m_cache)
        return nullptr;
    const std::optional<QByteArray> bytes = m_cache->cachedBytes(url);
    if (!bytes) {
        // The list repaints when the flag arrives (FlagCache::flagCached).
        m_cache->ensureFlagCached(url);
        return nullptr;
    }
    QPixmap rounded;
    QPixmap decoded;
    if (decoded.loadFromData(*bytes)) {
        // The image is scaled to cover the tile in device pixels, then drawn into the tile
        // rectangle through the rounded clip.
        decoded = decoded.scaled(size * ratio, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        decoded.setDevicePixelRatio(ratio);
        rounded = roundedCanvas(size, ratio);
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipPath(roundedTile(size));
        painter.drawPixmap(QRect(QPoint(0, 0), size), decoded);
    }
    // Both outcomes are stored; a failed decode leaves `rounded` null.
    const auto stored = finished().insert(key, rounded);
    return stored->isNull() ? nullptr : &*stored;
}
