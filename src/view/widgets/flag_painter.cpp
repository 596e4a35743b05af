#include "view/widgets/flag_painter.h"

#include "controller/theme_controller_theme.h"
#include "model/server.h"
#include "utils/flag_cache.h"
#include "utils/icon.h"
#include "utils/my_helper.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
QPixmap decoded(const QString& url, const QByteArray& bytes) {
    // Decoded once per address: list rows repaint often.
    static QHash<QString, QPixmap> pictures;
    auto found = pictures.find(url);
    if (found == pictures.end()) {
        QPixmap picture;
        picture.loadFromData(bytes);
        found = pictures.insert(url, picture);
    }
    return *found;
}
} // namespace

QString FlagPainter::flagUrl(const Server& server) {
    if (!server.country || !server.country->icon || server.country->icon->isEmpty())
        return QString();
    return MyHelper::buildIconUrl(*server.country->icon);
}

void FlagPainter::paint(QPainter& painter, const QRect& rect, FlagCache* cache, const QString& url,
                        const Theme& theme) {
    const qreal radius = rect.height() >= 24 ? 4 : 3;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(clip);
    QPixmap picture;
    if (cache && !url.isEmpty()) {
        if (const std::optional<QByteArray> bytes = cache->cachedBytes(url))
            picture = decoded(url, *bytes);
        else
            cache->ensureFlagCached(url);
    }
    if (!picture.isNull()) {
        painter.drawPixmap(rect, picture);
    } else {
        painter.fillRect(rect, theme.inputFill);
        const int side = qRound(rect.height() * 0.55);
        const QRect iconRect(rect.center().x() - side / 2 + 1, rect.center().y() - side / 2 + 1, side, side);
        painter.drawPixmap(iconRect, Icon::pixmap(QStringLiteral("flag"), side, theme.secondaryText,
                                                  painter.device()->devicePixelRatioF()));
    }
    painter.restore();
}
