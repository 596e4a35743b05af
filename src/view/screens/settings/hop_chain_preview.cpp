/*
 * Paints the chain left to right: a phone icon for "You", one flag per hop and a globe for
 * "Internet", joined by connector lines, with a label under each node. setHops replaces the hops
 * and asks for new geometry and a repaint. sizeHint grows with the node count, so a surrounding
 * scroll area can scroll, and paintEvent centres the chain when the widget is wider. Flags come
 * through FlagPainter from FlagCache, and each flagCached signal repaints so that late flags
 * appear.
 */
#include "view/screens/settings/hop_chain_preview.h"

#include "view/theme/theme_controller.h"
#include "service/flag_cache.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/screens/servers/country_grouping.h"
#include "view/widgets/flag_painter.h"

#include <QPainter>

namespace {
constexpr int nodeWidth = 56;
constexpr int connectorWidth = 28;
constexpr int pictureHeight = 20;
constexpr int margin = 12;
} // namespace

HopChainPreview::HopChainPreview(FlagCache* flags, QWidget* parent)
    : QWidget(parent), m_flags(flags), m_flagPainter(flags) {
    setObjectName(QStringLiteral("hopChainPreview"));
    if (m_flags)
        connect(m_flags, &FlagCache::flagCached, this, [this] { update(); });
}

void HopChainPreview::setHops(std::vector<Server> hops) {
    m_hops = std::move(hops);
    // sizeHint depends on the hop count, so the layout must be told that the size changed.
    updateGeometry();
    update();
}

QStringList HopChainPreview::labels() const {
    QStringList all{tr("You")};
    for (size_t i = 0; i < m_hops.size(); ++i)
        all << tr("Hop %1").arg(i + 1);
    all << tr("Internet");
    return all;
}

QSize HopChainPreview::sizeHint() const {
    const int nodes = static_cast<int>(m_hops.size()) + 2;
    // With 2 hops there are 4 nodes: width 24 + 4·56 + 3·28 = 332, height 24 + 20 + 22 = 66.
    return QSize(2 * margin + nodes * nodeWidth + (nodes - 1) * connectorWidth, 2 * margin + pictureHeight + 22);
}

void HopChainPreview::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QStringList names = labels();
    const int nodes = static_cast<int>(names.size());
    const int used = nodes * nodeWidth + (nodes - 1) * connectorWidth;
    // The chain is centred but starts at least margin from the left. When the widget is narrower
    // than the chain, it overflows to the right.
    int x = std::max(margin, (width() - used) / 2);
    const int top = margin;
    const qreal ratio = devicePixelRatioF();
    painter.setFont(TextStyles::outfitMedium(11));
    for (int i = 0; i < nodes; ++i) {
        // The flag is 28 px wide, centred in the 56 px node. The end icons use a 20×20 square
        // instead.
        const QRect picture(x + (nodeWidth - 28) / 2, top, 28, pictureHeight);
        if (i == 0 || i == nodes - 1) {
            const QString icon = i == 0 ? QStringLiteral("phone") : QStringLiteral("globe");
            painter.drawPixmap(QRect(x + (nodeWidth - pictureHeight) / 2, top, pictureHeight, pictureHeight),
                               Icon::pixmap(icon, pictureHeight, theme.accent, ratio));
        } else {
            // Node i shows hop i−1, because node 0 is "You".
            const Server& hop = m_hops[static_cast<size_t>(i - 1)];
            m_flagPainter.paint(painter, picture, serverFlagUrl(hop), hop.vpnCountry.value_or(QString()),
                                theme.emojiTile);
        }
        painter.setPen(i == 0 || i == nodes - 1 ? theme.secondaryText : theme.accent);
        // The label box reaches 8 px beyond each side of the node (72 px wide), so labels wider
        // than the node are not clipped.
        painter.drawText(QRect(x - 8, top + pictureHeight + 4, nodeWidth + 16, 18), Qt::AlignHCenter | Qt::AlignTop,
                         names[i]);
        if (i < nodes - 1) {
            painter.setPen(QPen(theme.accent, 2, Qt::SolidLine, Qt::RoundCap));
            const int y = top + pictureHeight / 2;
            // The connector runs at the picture's mid-height, from 2 px after this node to 2 px
            // before the next one.
            painter.drawLine(x + nodeWidth + 2, y, x + nodeWidth + connectorWidth - 2, y);
        }
        x += nodeWidth + connectorWidth;
    }
}
