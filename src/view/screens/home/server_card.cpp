/*
 * Paints the server card from two pieces of state the owner sets, the optional server and whether
 * the connection is up; each setter repaints. Layout works from both ends: the flag at the left,
 * the chevron and pill measured from the right edge, and the title and name fitted into what
 * remains, elided when too long.
 */
#include "view/screens/home/server_card.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/screens/home/home_look.h"
#include "view/screens/servers/country_grouping.h"

#include <QPainter>
#include <QPainterPath>

ServerCard::ServerCard(QWidget* parent) : HomeButton(parent) {
    setObjectName(QStringLiteral("serverCard"));
    setFixedHeight(height);
    setMinimumWidth(280);
    // The accessible name is the painted title, kept in step by setServer.
    setAccessibleName(title());
}

void ServerCard::setServer(std::optional<Server> server) {
    m_server = std::move(server);
    setAccessibleName(title());
    update();
}

void ServerCard::setUp(bool up) {
    if (m_up == up)
        return;
    m_up = up;
    update();
}

QString ServerCard::title() const {
    // A selected server without a location gives an empty title; only no selection shows the
    // prompt.
    return m_server ? m_server->vpnCountry.value_or(QString()) : tr("Select a Server");
}

QString ServerCard::subtitle() const {
    return m_server ? m_server->name.value_or(QString()) : QString();
}

QString ServerCard::pill() const {
    return m_up ? tr("Active") : tr("Inactive");
}

void ServerCard::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    const HomeColours colours = HomeColours::of(theme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased edge inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0, colours.cardFrom);
    gradient.setColorAt(1, colours.cardTo);
    QPainterPath shape;
    shape.addRoundedRect(card, 16, 16);
    painter.fillPath(shape, gradient);
    if (hasFocus()) {
        // The edge in the text colour stands out from the page, the line inside from the accent card: the ring
        // shows in both themes.
        painter.strokePath(shape, QPen(theme.text, 3));
        QPainterPath inner;
        inner.addRoundedRect(card.adjusted(5, 5, -5, -5), 12, 12);
        painter.strokePath(inner, QPen(theme.onAccent, 2));
    }

    const int padding = 18;
    const int flagSide = 36;
    // Centred vertically: (76 - 36) / 2 puts the flag 20 pixels down.
    const QRect flag(padding, (height - flagSide) / 2, flagSide, flagSide);
    if (m_server)
        m_flags.paint(painter, flag, serverFlagUrl(*m_server), m_server->vpnCountry.value_or(QString()),
                      colours.flagTile, 22.0 / flagSide);
    else
        m_flags.paint(painter, flag, QString(), QString(), colours.flagTile, 22.0 / flagSide);

    // From the right: chevron, pill, then the texts in what is left.
    const int chevron = 22;
    const int chevronLeft = width() - padding - chevron;
    painter.drawPixmap(QRect(chevronLeft, (height - chevron) / 2, chevron, chevron),
                       Icon::pixmap(QStringLiteral("chevron_up"), chevron, theme.onAccent, devicePixelRatioF()));
    const QFont pillFont = TextStyles::outfitMedium(12);
    // The pill is its text's advance plus 12 pixels each side, 26 tall, centred, and set 12 pixels
    // left of the chevron.
    const int pillWidth = QFontMetrics(pillFont).horizontalAdvance(pill()) + 24;
    const QRectF pillRect(chevronLeft - 12 - pillWidth, height / 2.0 - 13, pillWidth, 26);
    QColor pillFill = theme.onAccent;
    pillFill.setAlphaF(m_up ? 0.3f : 0.18f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pillFill);
    painter.drawRoundedRect(pillRect, 13, 13);
    painter.setPen(theme.onAccent);
    painter.setFont(pillFont);
    painter.drawText(pillRect, Qt::AlignCenter, pill());

    // flag.right() is the last pixel column, 53, so the texts start at 68, 14 pixels past the
    // flag.
    const int textLeft = flag.right() + 1 + 14;
    const int textWidth = int(pillRect.left()) - 12 - textLeft;
    // A card so narrow that the pill reaches the text start draws no text at all.
    if (textWidth <= 0)
        return;
    const QFont titleFont = TextStyles::outfitBold(17);
    const QFont subtitleFont = TextStyles::outfitRegular(13);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    const QString sub = subtitle();
    // Without a name the gap and second line are left out, so the title alone sits centred.
    const int total = titleMetrics.height() + (sub.isEmpty() ? 0 : 2 + subtitleMetrics.height());
    const int top = (height - total) / 2;
    painter.setFont(titleFont);
    painter.setPen(theme.onAccent);
    painter.drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title(), Qt::ElideRight, textWidth));
    if (sub.isEmpty())
        return;
    QColor faded = theme.onAccent;
    faded.setAlphaF(0.7f);
    painter.setFont(subtitleFont);
    painter.setPen(faded);
    painter.drawText(QRect(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(sub, Qt::ElideRight, textWidth));
}
