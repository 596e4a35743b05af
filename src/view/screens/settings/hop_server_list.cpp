/*
 * Lists servers for choosing hops and paints each one as a tile. The model keeps no copy: each
 * call reads the server list from ConnectionController and the hop marks from HopSelection. Its
 * owner must therefore call reload when the catalogue is replaced and selectionChanged when the
 * marks change. The delegate reads only the model's roles, so the hop mark, blocked state, flag
 * and texts all come from data.
 */
#include "view/screens/settings/hop_server_list.h"

#include "controller/connection/connection_controller.h"
#include "controller/hop_selection.h"
#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/screens/servers/country_grouping.h"
#include "view/widgets/flag_painter.h"
#include "view/widgets/focus_ring.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

HopServerListModel::HopServerListModel(const ConnectionController& connection, const HopSelection& selection,
                                       QObject* parent)
    : QAbstractListModel(parent), m_connection(connection), m_selection(selection) {}

int HopServerListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_connection.servers().size());
}

QVariant HopServerListModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the live catalogue size, because the model holds no copy that
    // could be out of step.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Server& server = m_connection.servers()[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return server.vpnCountry.value_or(tr("Unknown"));
    case subtitleRole:
        return server.name.value_or(QString());
    case flagUrlRole:
        return serverFlagUrl(server);
    case hopIndexRole:
        // A negative hopIndex means the server is not in the chain; 0 is the first hop.
        return m_selection.hopIndex(server);
    case blockedRole:
        // A server is blocked only when it is outside the chain and the selection is already full.
        return m_selection.hopIndex(server) < 0 && m_selection.isFull();
    case Qt::AccessibleTextRole: {
        const int hop = m_selection.hopIndex(server);
        const QString country = server.vpnCountry.value_or(tr("Unknown"));
        // hopIndex 1 reads as "<country>, Hop 2"; an unselected server reads as the country alone.
        return hop < 0 ? country : tr("%1, Hop %2").arg(country).arg(hop + 1);
    }
    default:
        return {};
    }
}

// One tap can change marks on any row, such as the blocked state of every row, so the whole range
// is reported. It is skipped when empty because index(-1) is invalid.
void HopServerListModel::selectionChanged() {
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

// Nothing happens between begin and end, because the data is read live; the reset only makes views
// query again.
void HopServerListModel::reload() {
    beginResetModel();
    endResetModel();
}

HopServerDelegate::HopServerDelegate(FlagCache* flags, QObject* parent)
    : QStyledItemDelegate(parent), m_flagPainter(flags) {}

QSize HopServerDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Each row reserves rowGap below its tile, giving 72 px; the width is only nominal.
    return QSize(200, rowHeight + rowGap);
}

void HopServerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Theme& theme = ThemeController::current();
    const int hop = index.data(HopServerListModel::hopIndexRole).toInt();
    const bool selected = hop >= 0;
    const bool blocked = index.data(HopServerListModel::blockedRole).toBool();
    const qreal ratio = painter->device()->devicePixelRatioF();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The tile is inset 1 px and leaves the gap empty: a 72 px row gives a 62 px tile.
    const QRectF tile = QRectF(option.rect.adjusted(1, 1, -1, -rowGap - 1));
    QColor fill = selected ? theme.accent : theme.card;
    // A chosen row is filled with the accent colour at 12% opacity and gets a thicker accent
    // border.
    if (selected)
        fill.setAlphaF(0.12);
    painter->setPen(QPen(selected ? theme.accent : theme.inputBorder, selected ? 1.5 : 1));
    painter->setBrush(selected ? QBrush(fill) : QBrush(theme.card));
    painter->drawRoundedRect(tile, 12, 12);
    // The focus ring sits 1 px outside the tile.
    if (option.state.testFlag(QStyle::State_HasFocus))
        FocusRing::paint(*painter, tile.adjusted(-1, -1, 1, 1), 12);

    // The flag is 36×26, 14 px from the tile's left edge and centred vertically.
    const QRect flag(int(tile.left()) + 14, int(tile.center().y()) - 13, 36, 26);
    m_flagPainter.paint(*painter, flag, index.data(HopServerListModel::flagUrlRole).toString(),
                        index.data(Qt::DisplayRole).toString(), theme.emojiTile);

    // The mark at the end.
    const int markRight = int(tile.right()) - 14;
    // Without a pill, the text stops 12 px before the 24 px mark.
    int textRight = markRight - 24 - 12;
    if (selected) {
        const QString pill = tr("Hop %1").arg(hop + 1);
        const QFont pillFont = TextStyles::outfitBold(12);
        // The pill is the text width plus 20 px of padding, and the text then ends 12 px before
        // it.
        const int width = QFontMetrics(pillFont).horizontalAdvance(pill) + 20;
        const QRectF pillRect(markRight - width, tile.center().y() - 12, width, 24);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.accent);
        painter->drawRoundedRect(pillRect, 12, 12);
        painter->setPen(theme.onAccent);
        painter->setFont(pillFont);
        painter->drawText(pillRect, Qt::AlignCenter, pill);
        textRight = int(pillRect.left()) - 12;
    } else {
        const QString icon = blocked ? QStringLiteral("block") : QStringLiteral("add_circle");
        const QColor colour = blocked ? theme.secondaryText : theme.accent;
        painter->drawPixmap(QRect(markRight - 24, int(tile.center().y()) - 12, 24, 24),
                            Icon::pixmap(icon, 24, colour, ratio));
    }

    // Country over name, each on one line and cut with an ellipsis.
    const int textLeft = flag.right() + 14;
    // The width is clamped at 0 so very narrow rows do not pass a negative width to elision.
    const int textWidth = std::max(0, textRight - textLeft);
    const QString name = index.data(HopServerListModel::subtitleRole).toString();
    const QFont countryFont = TextStyles::outfitMedium(15);
    const QFont nameFont = TextStyles::outfitRegular(12);
    const QFontMetrics countryMetrics(countryFont);
    const int countryHeight = countryMetrics.height();
    // Without a name, the country line is centred alone; otherwise 2 px separate the two lines.
    const int nameHeight = name.isEmpty() ? 0 : QFontMetrics(nameFont).height() + 2;
    int y = int(tile.center().y()) - (countryHeight + nameHeight) / 2;
    painter->setFont(countryFont);
    painter->setPen(theme.text);
    painter->drawText(QRect(textLeft, y, textWidth, countryHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      countryMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    if (!name.isEmpty()) {
        y += countryHeight + 2;
        painter->setFont(nameFont);
        painter->setPen(theme.secondaryText);
        painter->drawText(QRect(textLeft, y, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, textWidth));
    }
    // The painter is shared across rows, so its pen, brush and font are restored for the next row.
    painter->restore();
}
