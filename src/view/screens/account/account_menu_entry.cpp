/*
 * Paints a full-width menu row by hand: a hover or press wash, a focus ring, the icon, the title
 * and a trailing chevron. Danger rows use the error colour; other rows use the theme's text
 * colour.
 */
#include "view/screens/account/account_menu_entry.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"

#include <QPainter>

AccountMenuEntry::AccountMenuEntry(const QString& icon, const QString& title, bool danger, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_danger(danger) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(TextStyles::outfitMedium(16));
}

QSize AccountMenuEntry::sizeHint() const {
    return QSize(320, 56);
}

void AccountMenuEntry::enterEvent(QEnterEvent* event) {
    // Hover is tracked by hand because paintEvent reads m_hovered; update() repaints with or
    // without the wash.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AccountMenuEntry::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AccountMenuEntry::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor foreground = m_danger ? theme.error : theme.text;
    // The wash is the foreground colour at low alpha, stronger while pressed (30) than on hover
    // (16).
    if (m_hovered || isDown()) {
        QColor wash = foreground;
        wash.setAlpha(isDown() ? 30 : 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(rect().adjusted(4, 2, -4, -2), 10, 10);
    }
    if (hasFocus()) {
        painter.setPen(QPen(theme.accent, 2));
        painter.setBrush(Qt::NoBrush);
        // The ring sits one pixel inside the wash rectangle, so both can show at once.
        painter.drawRoundedRect(QRectF(rect()).adjusted(5, 3, -5, -3), 10, 10);
    }
    const qreal ratio = devicePixelRatioF();
    // At the 56 pixel hint height, middle is 28: the 22 pixel icon spans 17 to 39 and the 18 pixel
    // chevron spans 19 to 37.
    const int middle = height() / 2;
    painter.drawPixmap(20, middle - 11, Icon::pixmap(m_icon, 22, m_danger ? theme.error : theme.accent, ratio));
    painter.setPen(foreground);
    painter.setFont(font());
    // The title runs from x 56, past the icon, to 44 pixels short of the right edge, leaving room
    // for the chevron drawn at width minus 36.
    painter.drawText(QRect(56, 0, width() - 56 - 44, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    painter.drawPixmap(width() - 36, middle - 9,
                       Icon::pixmap(QStringLiteral("chevron_right"), 18, theme.secondaryText, ratio));
}
