/*
 * Measures and paints notification cards for a list view, with one layout routine shared by
 * sizeHint and paint so measured and painted positions agree. Each card stacks an unread dot
 * beside a wrapped title, body, optional picture and time line, every height taken from text
 * wrapped to the card's width. Pictures come from a shared cache: sizeHint asks for them, and when
 * one arrives or fails the view lays its items out again so heights follow.
 */
#include "view/screens/notifications/notification_card_delegate.h"

#include "view/theme/theme_controller.h"
#include "view/style/text_styles.h"
#include "view/widgets/picture_cache.h"
#include "view/screens/notifications/notification_list_model.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace {

// Unread and read titles differ only in weight, so the layout measures with the same choice the
// paint uses.
QFont titleFont(bool unread) {
    return unread ? TextStyles::outfitBold(15) : TextStyles::outfitMedium(15);
}

int textHeight(const QFont& font, int width, const QString& text) {
    if (text.isEmpty())
        return 0;
    // A tall bound lets word wrap give the full height; empty text takes no space at all.
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height();
}

} // namespace

NotificationCardDelegate::NotificationCardDelegate(QAbstractItemView& view, PictureCache& pictures, QObject* parent)
    : QStyledItemDelegate(parent), m_view(view), m_pictures(pictures) {
    // A picture that arrives (or fails) changes its card's height.
    const auto relayout = [this] { m_view.doItemsLayout(); };
    connect(&pictures, &PictureCache::pictureReady, this, relayout);
    connect(&pictures, &PictureCache::pictureFailed, this, relayout);
}

NotificationCardDelegate::Layout NotificationCardDelegate::layoutFor(const QRect& cell,
                                                                     const QModelIndex& index) const {
    Layout layout;
    // The cell's bottom cardGap pixels stay empty as the space between cards.
    layout.card = cell.adjusted(0, 0, 0, -cardGap);
    const int left = layout.card.left() + padding;
    const int textLeft = left + dotSize + 12;
    // The text width never drops below 40, even in a very narrow view.
    const int width = std::max(40, layout.card.right() - padding - textLeft);
    int y = layout.card.top() + padding;
    layout.dot = QRect(left, y + 6, dotSize, dotSize);

    const QString title = index.data(NotificationListModel::TitleRole).toString();
    const bool unread = index.data(NotificationListModel::UnreadRole).toBool();
    layout.title = QRect(textLeft, y, width, textHeight(titleFont(unread), width, title));
    // Gaps follow a section only when it has text, so missing parts leave no blank space.
    y += layout.title.height() + (title.isEmpty() ? 0 : 4);

    const QString body = index.data(NotificationListModel::BodyRole).toString();
    layout.body = QRect(textLeft, y, width, textHeight(TextStyles::outfitRegular(14), width, body));
    y += layout.body.height() + (body.isEmpty() ? 0 : 6);

    const QString pictureUrl = index.data(NotificationListModel::ImageUrlRole).toString();
    if (const std::optional<QImage> picture = m_pictures.picture(pictureUrl); picture && !picture->isNull()) {
        // The picture keeps its aspect at the text width, capped at pictureHeight: an 800 by 400
        // image at width 300 gets 150 if the cap allows; max(1, ...) keeps a zero width from
        // dividing.
        const int height = std::min(pictureHeight, picture->height() * width / std::max(1, picture->width()));
        layout.picture = QRect(textLeft, y, width, height);
        y += height + 6;
    }
    const QString when = index.data(NotificationListModel::WhenRole).toString();
    layout.when = QRect(textLeft, y, width, textHeight(TextStyles::outfitRegular(12), width, when));
    y += layout.when.height();
    // The card's bottom comes from its content, not from the cell, so sizeHint can pass a
    // zero-height cell.
    layout.card.setBottom(y + padding);
    return layout;
}

QSize NotificationCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const QString pictureUrl = index.data(NotificationListModel::ImageUrlRole).toString();
    // Asking here starts loading before paint; until the picture is in the cache the card is
    // measured without it.
    if (!pictureUrl.isEmpty())
        m_pictures.request(pictureUrl);
    const int width = m_view.viewport()->width();
    const Layout layout = layoutFor(QRect(0, 0, width, 0), index);
    // bottom() + 1 is the card's end, since a QRect's bottom is its last row; adding cardGap
    // restores the gap layoutFor cut off.
    return QSize(width, layout.card.bottom() + 1 + cardGap);
}

void NotificationCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const Theme& theme = ThemeController::current();
    const Layout layout = layoutFor(option.rect, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(theme.card);
    painter->drawRoundedRect(layout.card, theme.cardRadius, theme.cardRadius);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(theme.accent, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(layout.card.adjusted(1, 1, -1, -1), theme.cardRadius, theme.cardRadius);
        painter->setPen(Qt::NoPen);
    }

    const bool unread = index.data(NotificationListModel::UnreadRole).toBool();
    if (unread) {
        painter->setBrush(theme.accent);
        painter->drawEllipse(layout.dot);
    }
    painter->setPen(theme.text);
    painter->setFont(titleFont(unread));
    painter->drawText(layout.title, Qt::TextWordWrap, index.data(NotificationListModel::TitleRole).toString());
    painter->setPen(theme.secondaryText);
    painter->setFont(TextStyles::outfitRegular(14));
    painter->drawText(layout.body, Qt::TextWordWrap, index.data(NotificationListModel::BodyRole).toString());
    if (!layout.picture.isNull()) {
        // layout.picture is set only when the cache returned a non-null image, which this
        // dereference relies on.
        const QImage picture = *m_pictures.picture(index.data(NotificationListModel::ImageUrlRole).toString());
        QPainterPath rounded;
        rounded.addRoundedRect(layout.picture, 8, 8);
        painter->setClipPath(rounded);
        // Expanding fills the whole rectangle, and the rounded clip crops the overflow.
        painter->drawImage(layout.picture, picture.scaled(layout.picture.size(), Qt::KeepAspectRatioByExpanding,
                                                          Qt::SmoothTransformation));
        // Clipping is turned off so the time line below is not cut.
        painter->setClipping(false);
    }
    painter->setFont(TextStyles::outfitRegular(12));
    painter->drawText(layout.when, Qt::TextWordWrap, index.data(NotificationListModel::WhenRole).toString());
    painter->restore();
}
