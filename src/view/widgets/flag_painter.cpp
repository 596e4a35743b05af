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

void FlagPainter::paint(QPainter& painter, const QRect& rect, const QString& url, const QString& country,
                        const QColor& tile, qreal emojiScale) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect), flagRadius, flagRadius);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (const QPixmap* flag = url.isEmpty() ? nullptr : picture(url, rect.width(), ratio)) {
        painter.setClipPath(rounded);
        painter.drawPixmap(rect, *flag);
    } else {
        painter.fillPath(rounded, tile);
        QFont emoji = painter.font();
        emoji.setPixelSize(qMax(1, qRound(rect.height() * emojiScale)));
        painter.setFont(emoji);
        painter.drawText(rect, Qt::AlignCenter, countryToEmoji(country));
    }
    painter.restore();
}

const QPixmap* FlagPainter::picture(const QString& url, int side, qreal ratio) {
    const QString key = QStringLiteral("%1@%2 %3").arg(side).arg(ratio).arg(url);
    if (const auto found = m_pictures.constFind(key); found != m_pictures.constEnd())
        return found->isNull() ? nullptr : &*found;
    if (!m_cache)
        return nullptr;
    const std::optional<QByteArray> bytes = m_cache->cachedBytes(url);
    if (!bytes) {
        // The list repaints when the flag arrives (FlagCache::flagCached).
        m_cache->ensureFlagCached(url);
        return nullptr;
    }
    QPixmap decoded;
    if (decoded.loadFromData(*bytes)) {
        const int pixels = qRound(side * ratio);
        decoded = decoded.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        decoded.setDevicePixelRatio(ratio);
    }
    const auto stored = m_pictures.insert(key, decoded);
    return stored->isNull() ? nullptr : &*stored;
}
