/*
 * Draws the profile photo button and keeps it in step with the shared picture cache. setAddress
 * asks the cache for the picture. A cache notice for that same address triggers a repaint, which
 * then finds the picture loaded. Until then, or while there is no usable picture, painting falls
 * back to the person icon.
 */
#include "view/screens/account/avatar_button.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/widgets/picture_cache.h"

#include <QPainter>
#include <QPainterPath>

AvatarButton::AvatarButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("profilePhoto"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(tr("Change profile photo"));
    setAccessibleName(toolTip());
    setFixedSize(sizeHint());
    PictureCache& pictures = PictureCache::current();
    // The cache signals each picture it finishes; only the one for the current address repaints
    // this button.
    connect(&pictures, &PictureCache::pictureReady, this, [this](const QString& url) {
        if (url == m_address)
            update();
    });
}

void AvatarButton::setAddress(const std::optional<QUrl>& address) {
    // No address leaves the string empty, so nothing is requested and the icon is drawn.
    m_address = address ? address->toString() : QString();
    if (!m_address.isEmpty())
        PictureCache::current().request(m_address);
    update();
}

bool AvatarButton::showsPicture() const {
    if (m_address.isEmpty())
        return false;
    const std::optional<QImage> picture = PictureCache::current().picture(m_address);
    return picture && !picture->isNull();
}

void AvatarButton::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The circle starts at 2,2 inside the 84 pixel widget, leaving a margin for the 3 pixel ring.
    const QRectF circle(2, 2, side, side);

    painter.setPen(Qt::NoPen);
    // The accent fill lies under everything and is what shows behind the person icon.
    painter.setBrush(theme.accent);
    painter.drawEllipse(circle);
    const std::optional<QImage> picture =
        m_address.isEmpty() ? std::nullopt : PictureCache::current().picture(m_address);
    if (picture && !picture->isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.save();
        painter.setClipPath(clip);
        // Expanding makes the shorter side fill the device-pixel square, and a centred square is
        // then cut out. At ratio 2, a 400 by 200 picture scales to 320 by 160; cut is 160 and the
        // source starts at x 80, y 0.
        const QImage scaled = picture->scaled(QSize(side, side) * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                              Qt::SmoothTransformation);
        QRectF source(0, 0, scaled.width(), scaled.height());
        const qreal cut = std::min(scaled.width(), scaled.height());
        source = QRectF((scaled.width() - cut) / 2, (scaled.height() - cut) / 2, cut, cut);
        painter.drawImage(circle, scaled, source);
        painter.restore();
    } else {
        // The icon is half the side, 40 pixels, offset by a quarter so it sits in the middle of
        // the circle.
        painter.drawPixmap(QRect(2 + side / 4, 2 + side / 4, side / 2, side / 2),
                           Icon::pixmap(QStringLiteral("person"), side / 2, Qt::white, devicePixelRatioF()));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(hasFocus() ? theme.text : QColor(Qt::white), 3));
    // The ring is inset by half its pen width so the whole stroke lies on the circle; it turns to
    // the text colour while the button has focus.
    painter.drawEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));

    // The camera badge.
    const QRectF badge(side - 22, side - 22, 24, 24);
    // The badge spans 24 pixels from 58,58, overlapping the circle's lower right and ending inside
    // the widget; the camera icon is inset by 5, which leaves it 14 pixels.
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(theme.accent);
    painter.drawEllipse(badge);
    painter.drawPixmap(badge.adjusted(5, 5, -5, -5).toRect(),
                       Icon::pixmap(QStringLiteral("camera"), 14, Qt::white, devicePixelRatioF()));
}
