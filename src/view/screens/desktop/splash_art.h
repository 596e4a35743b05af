#pragma once
// The splash's logo and tagline as the first frame shows them: the pictures the build prepared for the screen's
// scale, so that the first frame needs neither the SVG renderer nor the fonts; drawn here only at another scale.

#include <QImage>
#include <QPixmap>

namespace SplashArt {
/// The logo at `ratio` device pixels per logical pixel.
QPixmap logo(qreal ratio);
/// `text` in the tagline's font, white on transparent, at `ratio`; the prepared one when text and scale match.
QImage taglineMask(const QString& text, qreal ratio);
} // namespace SplashArt
