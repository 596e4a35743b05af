/*
 * Paints the rows of a ServerListModel as cards: a group header with flag, name, member count and
 * chevron; a single-server tile; and nested member rows that hang under an open header. sizeHint
 * and the paint functions agree on row heights: there is a gap under each card and none between a
 * header and its members. paint builds one Context per row and passes it to the painter for the
 * row's kind, and shared helpers draw the card, the line of flag, text and bars, and the end
 * marker. Rounded shapes and icons are rendered once per size, colour and pixel ratio, then copied
 * from caches.
 */
#include "view/screens/servers/server_list_delegate.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/screens/servers/server_list_model.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Pixel sizes: the inner padding of cards, the extra left indent of nested rows, the gap between
// flag, text and bars, and the room kept at the end of a top-level row that shows no marker.
constexpr int padding = 14;
constexpr int nestedIndent = 24;
constexpr int spacing = 12;
constexpr int emptyEndWidth = 26;

// Bit flags, so Top and Bottom combine; 0 means square corners.
enum Corners { Top = 1, Bottom = 2, All = Top | Bottom };

/// A rectangle with only the given corners rounded, made of lines and arcs (no path union per paint).
QPainterPath roundedPath(const QRectF& rect, qreal radius, int corners) {
    QPainterPath path;
    // With all corners rounded the library shape is enough; other cases are traced by hand,
    // clockwise from the top-left.
    if (corners == All) {
        path.addRoundedRect(rect, radius, radius);
        return path;
    }
    const qreal d = 2 * radius;
    if (corners & Top) {
        path.moveTo(rect.left(), rect.top() + radius);
        // arcTo angles count anticlockwise from three o'clock and a negative sweep turns
        // clockwise, so 180 to 90 draws the top-left corner and 90 to 0 the top-right.
        path.arcTo(rect.left(), rect.top(), d, d, 180, -90);
        path.lineTo(rect.right() - radius, rect.top());
        path.arcTo(rect.right() - d, rect.top(), d, d, 90, -90);
    } else {
        path.moveTo(rect.topLeft());
        path.lineTo(rect.topRight());
    }
    if (corners & Bottom) {
        path.lineTo(rect.right(), rect.bottom() - radius);
        // 0 to -90 draws the bottom-right corner, and 270 to 180 the bottom-left.
        path.arcTo(rect.right() - d, rect.bottom() - d, d, d, 0, -90);
        path.lineTo(rect.left() + radius, rect.bottom());
        path.arcTo(rect.left(), rect.bottom() - d, d, d, 270, -90);
    } else {
        path.lineTo(rect.bottomRight());
        path.lineTo(rect.bottomLeft());
    }
    path.closeSubpath();
    return path;
}

QColor blend(const QColor& base, const QColor& over, qreal amount) {
    // A linear mix of the RGB channels: amount 0 gives base, 1 gives over, and 0.12 moves 12% of
    // the way. The result is opaque whatever the alpha of the inputs.
    return QColor::fromRgbF(base.redF() + (over.redF() - base.redF()) * amount,
                            base.greenF() + (over.greenF() - base.greenF()) * amount,
                            base.blueF() + (over.blueF() - base.blueF()) * amount);
}
} // namespace

void paintSignalBars(QPainter& painter, QPointF bottomLeft, const QColor& colour) {
    // Four bars 2.5 wide with 1.5 between them, 14.5 in all, standing on bottomLeft and rising
    // from 4 to 11.5.
    static constexpr qreal heights[] = {4, 6.5, 9, 11.5};
    // save and restore keep the brush, pen and render hint from reaching the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    qreal x = bottomLeft.x();
    for (qreal height : heights) {
        painter.drawRoundedRect(QRectF(x, bottomLeft.y() - height, 2.5, height), 1, 1);
        x += 2.5 + 1.5;
    }
    painter.restore();
}

// What one row's painting needs, gathered once in paint and passed by reference to every helper.
struct ServerListDelegate::Context {
    const ServerListModel& model;
    const ServerListRow& row;
    QRect rect;
    ServerListColours colours;
    bool focused = false;
    bool hovered = false;
    // The target's device pixel ratio, part of every cache key so that pixmaps match the screen's
    // density.
    qreal ratio = 1;
};

ServerListDelegate::ServerListDelegate(ServerListLook look, QObject* parent)
    : QStyledItemDelegate(parent), m_look(look) {}

QSize ServerListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ServerListModel*>(index.model());
    // Other models get the default size, and paint draws nothing for them.
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    const ServerListRow& row = model->row(index.row());
    const int width = option.rect.width();
    switch (row.kind) {
    case ServerListRow::Kind::Header: {
        // A header with member rows under it drops its gap, so the card runs on into the members;
        // the last member row adds the gap instead.
        const bool membersBelow =
            index.row() + 1 < model->rowCount() && model->row(index.row() + 1).kind == ServerListRow::Kind::NestedTile;
        return {width, cardHeight + (membersBelow ? 0 : gap)};
    }
    case ServerListRow::Kind::Tile:
        return {width, cardHeight + gap};
    case ServerListRow::Kind::NestedTile:
        return {width, nestedHeight + (row.lastInGroup ? gap : 0)};
    }
    return {width, cardHeight};
}

void ServerListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ServerListModel*>(index.model());
    if (!model)
        return;
    const Context context{*model,
                          model->row(index.row()),
                          option.rect,
                          m_look.colours(ThemeController::current()),
                          (option.state & QStyle::State_HasFocus) != 0,
                          (option.state & QStyle::State_MouseOver) != 0,
                          painter->device() ? painter->device()->devicePixelRatioF() : 1.0};
    // Saved so that opacity and other state set by a row painter never reach the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (context.row.kind) {
    case ServerListRow::Kind::Header:
        paintHeader(*painter, context);
        break;
    case ServerListRow::Kind::Tile:
        paintTile(*painter, context);
        break;
    case ServerListRow::Kind::NestedTile:
        paintNested(*painter, context);
        break;
    }
    painter->restore();
}

void ServerListDelegate::paintCard(QPainter& painter, const Context& context, const QRect& card, int corners,
                                   bool tinted) const {
    QColor fill = context.colours.card;
    // Tint first, then hover, so a hovered selected card is the tinted colour moved 4% toward the
    // text colour.
    if (tinted)
        fill = blend(fill, context.colours.accent, 0.12);
    if (context.hovered)
        fill = blend(fill, context.colours.text, 0.04);
    fillRounded(painter, card, cardRadius, corners, fill, context.ratio);
    if (context.focused)
        painter.strokePath(roundedPath(QRectF(card).adjusted(1, 1, -1, -1), cardRadius, corners),
                           QPen(context.colours.focus, 2));
}

void ServerListDelegate::paintLine(QPainter& painter, const Context& context, const QRect& line, const Flag& flag,
                                   int barsRight, const QString& title, const QString& subtitle, bool bold) const {
    // The flag is centred on the line, one pixel lower. The bars end at barsRight with their feet
    // at the line's centre plus half their height, and the text takes the space between flag and
    // bars, minus spacing on each side.
    const QRect flagRect(line.left(), line.center().y() - flag.side / 2 + 1, flag.side, flag.side);
    m_flags.paint(painter, flagRect, flag.url, flag.country, context.colours.emojiTile);
    const qreal barsLeft = barsRight - signalBarsWidth;
    paintSignalBars(painter, QPointF(barsLeft, line.center().y() + signalBarsHeight / 2), context.colours.accent);
    const int textLeft = flagRect.right() + 1 + spacing;
    paintTexts(painter, QRect(textLeft, line.top(), int(barsLeft) - spacing - textLeft, line.height()), title, subtitle,
               context, bold);
}

void ServerListDelegate::paintHeader(QPainter& painter, const Context& context) const {
    const CountryGroup& group = context.model.group(context.row.group);
    const qreal reveal = context.model.reveal(context.row.group);
    // Any reveal above zero counts as open, so the card shape switches as soon as the opening
    // animation starts.
    const bool open = reveal > 0;
    // An open header fills its whole row, since sizeHint gave it no gap when members follow.
    const QRect card = context.rect.adjusted(0, 0, 0, open ? 0 : -gap);
    paintCard(painter, context, card, open && !m_look.openHeaderRoundedBelow ? Top : All,
              context.model.groupHoldsSelection(context.row.group));

    // Chevron, half a turn while open.
    const int chevronSide = 20;
    const QPointF chevronCentre(card.right() - padding - chevronSide / 2.0, card.center().y() + 0.5);
    painter.save();
    painter.translate(chevronCentre);
    // The rotation follows reveal: 0 leaves the chevron pointing down, and 1 turns it 180 degrees.
    painter.rotate(180.0 * reveal);
    painter.drawPixmap(QRectF(-chevronSide / 2.0, -chevronSide / 2.0, chevronSide, chevronSide),
                       icon(QStringLiteral("chevron_down"), chevronSide, context.colours.muted, context.ratio),
                       QRectF());
    painter.restore();

    const QString& name = context.model.groupName(context.row.group);
    // The bars end spacing to the left of the chevron. The subtitle counts the members the current
    // search shows, not every server of the location.
    paintLine(painter, context, card.adjusted(padding, 0, -padding, 0),
              {m_look.headerFlag, context.model.groupFlagUrl(context.row.group), name},
              int(chevronCentre.x() - chevronSide / 2.0) - spacing, name,
              ServerListModel::tr("%1 servers").arg(static_cast<int>(group.members.size())), true);
}

void ServerListDelegate::paintTile(QPainter& painter, const Context& context) const {
    const Server& server = context.model.server(context.row.server);
    // A tile is always a closed card with its gap below; its flag comes from the group, the title
    // is the location and the subtitle is the server name.
    const QRect card = context.rect.adjusted(0, 0, 0, -gap);
    paintCard(painter, context, card, All, context.model.isSelected(context.row.server));
    const int endLeft = paintEnd(painter, context, card.right() - padding, card.center().y(), true);
    paintLine(painter, context, card.adjusted(padding, 0, -padding, 0),
              {m_look.tileFlag, context.model.groupFlagUrl(context.row.group), server.vpnCountry.value_or(QString())},
              endLeft - spacing, locationName(server), server.name.value_or(QString()), true);
}

void ServerListDelegate::paintNested(QPainter& painter, const Context& context) const {
    const Server& server = context.model.server(context.row.server);
    const QRect box = context.rect.adjusted(0, 0, 0, context.row.lastInGroup ? -gap : 0);
    // Only the last member rounds its bottom corners, closing the box that starts under the
    // header; the other members are plain fills.
    fillRounded(painter, box, cardRadius, context.row.lastInGroup ? Bottom : 0, context.colours.memberBox,
                context.ratio);

    // Members fade in and out with their group.
    painter.setOpacity(context.model.reveal(context.row.group));
    const QRect line = box.adjusted(nestedIndent, 0, -padding, 0);
    if (context.hovered)
        painter.fillRect(box.adjusted(0, 0, 0, context.row.lastInGroup ? -cardRadius : 0),
                         blend(context.colours.memberBox, context.colours.text, 0.04));
    if (context.focused)
        painter.strokePath(roundedPath(QRectF(box).adjusted(2, 2, -2, -2), 8, All), QPen(context.colours.focus, 2));
    // A 1-pixel divider on the row's last line separates members; the last member has none.
    if (!context.row.lastInGroup)
        painter.fillRect(QRectF(line.left(), box.bottom(), line.width(), 1), context.colours.divider);

    const int endLeft = paintEnd(painter, context, line.right(), box.center().y(), false);
    const QString name = server.name.value_or(QString());
    paintLine(painter, context, line, {m_look.nestedFlag, serverFlagUrl(server), server.vpnCountry.value_or(QString())},
              endLeft - spacing, name.isEmpty() ? ServerListModel::tr("Server") : name, QString(), false);
}

int ServerListDelegate::paintEnd(QPainter& painter, const Context& context, int right, int centreY,
                                 bool topLevel) const {
    const bool selected = context.model.isSelected(context.row.server);
    // When the selected server is connected, a pill with a dot and a word is drawn. Its width is
    // 10 padding, a 6 dot, 6 space, the text and 10 padding, so a 60-pixel word gives 92, and the
    // pill's left edge is returned.
    if (selected && context.model.isConnected()) {
        const QString word = m_look.variant == ServerListLook::Variant::Panel ? ServerListModel::tr("Active")
                                                                              : ServerListModel::tr("Connected");
        const QFont font = TextStyles::outfitBold(11);
        const int textWidth = QFontMetrics(font).horizontalAdvance(word);
        const int dot = 6;
        const QRectF pill(right - (textWidth + dot + 6 + 20), centreY - 11, textWidth + dot + 6 + 20, 22);
        QColor tint = context.colours.accent;
        tint.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(pill, 11, 11);
        painter.setBrush(context.colours.accent);
        painter.drawEllipse(QRectF(pill.left() + 10, centreY - dot / 2.0, dot, dot));
        painter.setPen(context.colours.accent);
        painter.setFont(font);
        painter.drawText(QRectF(pill.left() + 10 + dot + 6, pill.top(), textWidth + 2, pill.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, word);
        return int(pill.left());
    }
    if (selected) {
        // When selected but not connected, a check icon is drawn whose right edge lands on right,
        // since QRect::right() is inclusive.
        const int side = m_look.checkSize;
        painter.drawPixmap(QRect(right - side + 1, centreY - side / 2, side, side),
                           icon(QStringLiteral("check_circle"), side, context.colours.accent, context.ratio));
        return right - side + 1;
    }
    // The return value is the left edge of whatever was drawn. With nothing drawn, top-level rows
    // still keep emptyEndWidth free, while nested rows give that room to the text.
    return topLevel ? right - emptyEndWidth + 1 : right + 1;
}

void ServerListDelegate::paintTexts(QPainter& painter, const QRect& area, const QString& title, const QString& subtitle,
                                    const Context& context, bool bold) const {
    // There is nothing to draw into when the flag and bars leave no width.
    if (area.width() <= 0)
        return;
    const QFont titleFont = bold ? TextStyles::outfitBold(15) : TextStyles::outfitMedium(14);
    const QFont subtitleFont = TextStyles::outfitRegular(12);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    const int titleHeight = titleMetrics.height();
    // Title and optional subtitle form one block, 2 pixels apart and centred on the area, and each
    // is elided on the right to fit.
    const int total = subtitle.isEmpty() ? titleHeight : titleHeight + 2 + subtitleMetrics.height();
    const int top = area.center().y() - total / 2 + 1;
    painter.setFont(titleFont);
    painter.setPen(context.colours.text);
    painter.drawText(QRect(area.left(), top, area.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title, Qt::ElideRight, area.width()));
    if (subtitle.isEmpty())
        return;
    painter.setFont(subtitleFont);
    painter.setPen(context.colours.muted);
    painter.drawText(QRect(area.left(), top + titleHeight + 2, area.width(), subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     subtitleMetrics.elidedText(subtitle, Qt::ElideRight, area.width()));
}

const QPixmap& ServerListDelegate::icon(const QString& name, int size, const QColor& colour, qreal ratio) const {
    // The key holds every input of the pixmap, so a change of colour or screen density makes a new
    // entry instead of reusing one drawn for other values.
    const QString key = QStringLiteral("%1 %2 %3 %4").arg(name).arg(size).arg(colour.rgba()).arg(ratio);
    auto found = m_icons.find(key);
    if (found == m_icons.end())
        found = m_icons.insert(key, Icon::pixmap(name, size, colour, ratio));
    return *found;
}

void ServerListDelegate::fillRounded(QPainter& painter, const QRect& rect, qreal radius, int corners,
                                     const QColor& colour, qreal ratio) const {
    // Square corners need no antialiasing, so they are filled directly without the cache.
    if (corners == 0) {
        painter.fillRect(rect, colour);
        return;
    }
    // Every card of a size and colour looks the same: antialiased once, then copied.
    const QString key = QStringLiteral("%1x%2 %3 %4 %5@%6")
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(radius)
                            .arg(corners)
                            .arg(colour.rgba())
                            .arg(ratio);
    auto found = m_shapes.constFind(key);
    if (found == m_shapes.constEnd()) {
        // Clearing all entries at once keeps the cache to a few hundred pixmaps; the shapes still
        // in use are rebuilt on the next paint.
        if (m_shapes.size() > 256)
            m_shapes.clear(); // widths come and go with the window; only the current ones matter
        // The pixmap has the rect's size in device pixels with the ratio set on it, so a 300x64
        // card at ratio 2 is 600x128 and is drawn back at 300x64.
        QPixmap shape(rect.size() * ratio);
        shape.setDevicePixelRatio(ratio);
        shape.fill(Qt::transparent);
        QPainter shapePainter(&shape);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        shapePainter.fillPath(roundedPath(QRectF(QPointF(0, 0), QSizeF(rect.size())), radius, corners), colour);
        shapePainter.end();
        found = m_shapes.insert(key, shape);
    }
    painter.drawPixmap(rect.topLeft(), *found);
}
