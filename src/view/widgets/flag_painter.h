#pragma once
// Draws a server's flag from the flag cache into a rectangle: the picture with rounded corners when its bytes are
// cached, otherwise a grey placeholder with a flag icon. A missing picture is fetched once; the caller repaints
// when FlagCache::flagCached names its address.

#include <QRect>
#include <QString>

class QPainter;
class FlagCache;
struct Server;
struct Theme;

namespace FlagPainter {
/// The flag picture's absolute address for a server; empty when its country has no icon.
QString flagUrl(const Server& server);
void paint(QPainter& painter, const QRect& rect, FlagCache* cache, const QString& url, const Theme& theme);
} // namespace FlagPainter
