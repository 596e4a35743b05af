/*
 * Paints the kill-switch banner on the button base: a shadowed red strip with a shield, an arrow
 * and a title-and-message block centred vertically between them. The texts are static and shared
 * between the painted strip and the accessible name and description.
 */
#include "view/screens/home/kill_switch_banner.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/screens/home/home_look.h"

#include <QPainter>
#include <QPainterPath>

KillSwitchBanner::KillSwitchBanner(QWidget* parent) : HomeButton(parent) {
    setObjectName(QStringLiteral("killSwitchBanner"));
    setFixedHeight(height);
    setAccessibleName(title());
    setAccessibleDescription(message());
}

QString KillSwitchBanner::title() {
    return tr("Kill Switch Active");
}

QString KillSwitchBanner::message() {
    return tr("Internet is blocked. Reconnect, or turn off Kill Switch in Settings to restore access.");
}

void KillSwitchBanner::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    const QColor red = HomeColours::of(theme).blocked;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Raised: a soft shadow under the strip.
    const QRectF strip = QRectF(rect()).adjusted(2, 0, -2, -4);
    // Three 6 % black copies offset 3, 2 and 1 pixels down build a shadow darkest nearest the
    // strip; the strip's 4-pixel bottom inset leaves room for it.
    for (int step = 3; step >= 1; --step) {
        QColor shadow(Qt::black);
        shadow.setAlphaF(0.06f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(strip.translated(0, step), 12, 12);
    }
    QPainterPath shape;
    shape.addRoundedRect(strip, 12, 12);
    painter.fillPath(shape, red);
    // Focus shows as a 2-pixel outline in the on-error colour, drawn over the red.
    if (hasFocus())
        painter.strokePath(shape, QPen(theme.onError, 2));

    const qreal ratio = devicePixelRatioF();
    const int icon = 26;
    const int padding = 16;
    painter.drawPixmap(QRect(padding, int(strip.center().y()) - icon / 2, icon, icon),
                       Icon::pixmap(QStringLiteral("shield"), icon, theme.onError, ratio));
    const int arrow = 20;
    const int arrowLeft = int(strip.right()) - padding - arrow;
    painter.drawPixmap(QRect(arrowLeft, int(strip.center().y()) - arrow / 2, arrow, arrow),
                       Icon::pixmap(QStringLiteral("chevron_right"), arrow, theme.onError, ratio));

    // Title and message as one block, centred in the strip.
    const int textLeft = padding + icon + 14;
    // The texts fill the space between icon and arrow: textLeft is 16 + 26 + 14 = 56; in a
    // 400-wide banner the strip ends at 398, the arrow starts at 362 and the text gets 294 pixels.
    const int textWidth = arrowLeft - 12 - textLeft;
    const QFont titleFont = TextStyles::outfitBold(15);
    const QFont messageFont = TextStyles::outfitRegular(12);
    const QFontMetrics titleMetrics(titleFont);
    // The message is measured wrapped to that width, so the block's height, and with it the
    // centring, follows how many lines it takes.
    const QRect messageBox =
        QFontMetrics(messageFont)
            .boundingRect(QRect(0, 0, textWidth, 1000), Qt::AlignLeft | Qt::TextWordWrap, message());
    const int block = titleMetrics.height() + 2 + messageBox.height();
    const int top = int(strip.center().y()) - block / 2;
    painter.setFont(titleFont);
    painter.setPen(theme.onError);
    painter.drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title());
    QColor faded = theme.onError;
    faded.setAlphaF(0.7f);
    painter.setFont(messageFont);
    painter.setPen(faded);
    painter.drawText(QRect(textLeft, top + titleMetrics.height() + 2, textWidth, messageBox.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, message());
}
