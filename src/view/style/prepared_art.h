#pragma once
// The icons and logos as the build draws them from their SVGs (tools/icon_art), so that the client needs no SVG
// renderer. Each is drawn at a few pixel sizes; any other size is scaled down from the nearest larger one.
// Icons keep only their coverage (they are tinted when shown); logos keep their colours.
// The resources hold one folder per size, and the sizes beyond a window's at 100 % scale are a resource set of their
// own: what a window reads then lies together in the executable, and the pictures for denser screens are not loaded
// from disk where nothing draws them.

#include <QImage>
#include <QString>

#include <array>

namespace PreparedArt {
/// Icon sides in device pixels: the 24 px grid at the usual screen scales, a few small and large sides.
inline constexpr std::array<int, 12> iconSides{16, 20, 24, 30, 36, 42, 48, 60, 72, 96, 144, 216};
/// Logo heights in device pixels; the splash's 100 px logo at the usual screen scales is among them.
inline constexpr std::array<int, 14> logoHeights{16, 24, 32, 40, 50, 64, 80, 100, 125, 150, 175, 200, 250, 300};

/// The largest side or height a window at 100 % scale draws; larger pictures are for denser screens.
inline constexpr int largestAtNormalScale = 72;

enum class Kind { icon, logo };

/// Where the picture of `name` at `pixels` (side or height) lies in the resources.
QString resourcePath(Kind kind, const QString& name, int pixels);
/// The folder in the resources that holds the pictures of one kind at `pixels`, one file per name.
QString resourceFolder(Kind kind, int pixels);
/// A picture as it is stored: its size, format, then its pixels as they are in memory, so that reading it needs
/// no image decoder. Icons are stored as coverage only.
QByteArray stored(Kind kind, const QImage& image);
/// The picture `bytes` holds; null when it holds none.
QImage fromStored(const QByteArray& bytes);
/// The smallest prepared size that is at least `pixels`, or the largest.
int nearestLarger(Kind kind, int pixels);
} // namespace PreparedArt
