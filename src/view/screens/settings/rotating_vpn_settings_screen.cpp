/*
 * Lets the user pick the rotation interval from tiles, one per value in RotationInterval::choices.
 * A tile's click calls _select, which stores the minutes in m_interval and calls showSelection.
 * That marks the tile whose choice equals the stored value, rewrites the notice text with the
 * interval, and redraws the icons through applyTheme. m_tiles is filled in the same order as
 * choices, so a tile's index is also its choice's index.
 */
#include "view/screens/settings/rotating_vpn_settings_screen.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/choice_tile.h"
#include "view/widgets/notice_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// A check mark cut out of a filled accent disc.
QPixmap filledCheck(const Theme& theme, qreal ratio) {
    // The disc is 24 pixels and the 14-pixel check is drawn at offset 5, which centres it: 5 + 14
    // + 5 = 24.
    QPixmap mark = Icon::pixmap(QStringLiteral("circle_filled"), 24, theme.accent, ratio);
    QPainter painter(&mark);
    painter.drawPixmap(QRect(5, 5, 14, 14), Icon::pixmap(QStringLiteral("check"), 14, theme.onAccent, ratio));
    return mark;
}
} // namespace

RotatingVpnSettingsScreen::RotatingVpnSettingsScreen(RotationInterval interval, QWidget* parent)
    : PageFrame(Options().titled(tr("Rotating VPN")).withBackButton().filling(), parent), m_interval(interval) {
    setObjectName(QStringLiteral("rotationScreen"));
    auto* explanation = new QLabel(tr("When enabled, the VPN will automatically reconnect at the selected interval to "
                                      "get a new exit IP address."),
                                   content());
    explanation->setFont(TextStyles::outfitRegular(14));
    explanation->setProperty("kind", QStringLiteral("secondary"));
    explanation->setWordWrap(true);
    column()->addWidget(explanation);

    auto* heading = new QLabel(tr("Rotation Interval"), content());
    heading->setFont(TextStyles::outfitBold(16));
    heading->setContentsMargins(0, 8, 0, 0);
    column()->addWidget(heading);

    for (int minutes : RotationInterval::choices) {
        auto* tile = new ChoiceTile(tr("%1 Minutes").arg(minutes), subtitleFor(minutes), content());
        tile->setObjectName(QStringLiteral("interval%1").arg(minutes));
        // Each lambda captures its own minutes value, so a tile always selects the interval it
        // shows.
        connect(tile, &ChoiceTile::clicked, this, [this, minutes] { _select(minutes); });
        column()->addWidget(tile);
        m_tiles.append(tile);
    }

    m_howItWorks = new NoticeBox(NoticeBox::Tone::information, tr("How it works"), QString(), content());
    m_howItWorks->textLabel()->setObjectName(QStringLiteral("howItWorks"));
    column()->addSpacing(8);
    column()->addWidget(m_howItWorks);
    column()->addStretch();
    // Called once here so the stored interval is marked before the page is first shown.
    showSelection();
}

QString RotatingVpnSettingsScreen::subtitleFor(int minutes) {
    switch (minutes) {
    case 5:
        return tr("Maximum privacy — frequent IP changes");
    case 10:
        return tr("Balanced — recommended for most users");
    case 15:
        return tr("Minimal interruptions — fewer reconnects");
    default:
        // Values other than 5, 10 and 15 get an empty subtitle.
        return QString();
    }
}

void RotatingVpnSettingsScreen::_select(int minutes) {
    m_interval.select(minutes);
    showSelection();
}

void RotatingVpnSettingsScreen::showSelection() {
    const int selected = m_interval.selected();
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setSelected(RotationInterval::choices[static_cast<size_t>(i)] == selected);
    // The first line carries the chosen value (10 gives "every 10 minutes"), so the whole text is
    // rebuilt on each selection.
    m_howItWorks->setText(QStringList{tr("• VPN reconnects automatically every %1 minutes").arg(selected),
                                      tr("• Each reconnection assigns a new exit IP"),
                                      tr("• Brief interruption (~1 second) during rotation"),
                                      tr("• Toggle Rotating VPN in settings to enable/disable")}
                              .join(QLatin1Char('\n')));
    // The mark pixmap depends on the selected state just set, so icons are redrawn here and not
    // only on a theme change.
    applyTheme(ThemeController::current());
}

void RotatingVpnSettingsScreen::applyTheme(const Theme& theme) {
    // Pixmaps are drawn at the widget's device pixel ratio so they stay sharp on high-density
    // screens.
    const qreal ratio = devicePixelRatioF();
    for (ChoiceTile* tile : std::as_const(m_tiles)) {
        tile->iconLabel()->setPixmap(Icon::pixmap(QStringLiteral("timer"), 24, theme.accent, ratio));
        tile->markLabel()->setPixmap(tile->isSelected()
                                         ? filledCheck(theme, ratio)
                                         : Icon::pixmap(QStringLiteral("circle"), 24, theme.secondaryText, ratio));
    }
}
