#pragma once
// Paints a server's flag the way every server list and the home page's server card show it: the cached picture
// with corners of radius 6 when the flag cache holds its bytes, otherwise the country's emoji on a rounded tile
// (and the download is asked for, so the picture shows on a later paint). No URL means the emoji tile at once.
// What is painted is kept finished (rounded, per size, pixel ratio and tile colour) and shared by every list of the
// process, so a list of a thousand rows, or a page opened again, draws each flag as one pixmap copy.

#include <QColor>
#include <QHash>
#include <QFont>
#include <QPixmap>
#include <QSize>
#include <QString>

class FlagCache;
class QPainter;
class QRect;

class FlagPainter {
public:
    /// `cache` may be null (no flag pictures, emoji tiles only); by default the process's cache.
    explicit FlagPainter(FlagCache* cache = defaultCache());

    /// `tile` is the emoji tile's colour; the emoji is `emojiScale` of the tile's side.
    void paint(QPainter& painter, const QRect& rect, const QString& url, const QString& country, const QColor& tile,
               qreal emojiScale = 0.6);

    static FlagCache* defaultCache();

private:
    const QPixmap* picture(const QString& url, QSize size, qreal ratio);
    static const QPixmap& emojiTile(const QString& country, QSize size, const QColor& tile, qreal emojiScale,
                                    const QFont& font, qreal ratio);

    FlagCache* m_cache;
};
