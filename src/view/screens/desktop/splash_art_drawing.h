#pragma once
// How the splash's logo and tagline are drawn. The build draws them ahead with this same code for the usual screen
// scales (tools/splash_art); the client draws them itself only at a scale that was not prepared.

#include <QImage>
#include <QString>

#include <array>

namespace SplashArt {
inline constexpr int logoHeight = 100;
inline constexpr int taglinePixelSize = 18;
/// The scales drawn ahead, in percent of the logical size.
inline constexpr std::array<int, 7> preparedScales{100, 125, 150, 175, 200, 250, 300};

QString taglineText();
/// The logo at `ratio` device pixels per logical pixel.
QImage drawLogo(qreal ratio);
/// `text` in the tagline's font, white on transparent, as large as the tagline's own size at `ratio`.
QImage drawTaglineMask(const QString& text, qreal ratio);
/// The names the prepared pictures have in the resources, under ":/splash/".
QString logoFileName(int scalePercent);
QString taglineFileName(int scalePercent);
/// A prepared picture as it is stored: its width and height, then its pixels as they are in memory, so that
/// reading it needs no image decoder (finding one loads every image format plug-in).
QByteArray storedPicture(const QImage& image);
/// The picture `stored` holds, at `ratio`; null when it holds none.
QImage pictureFromStored(const QByteArray& stored, qreal ratio);
} // namespace SplashArt
