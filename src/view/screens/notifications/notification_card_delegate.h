#pragma once
// Draws one notification as a card: the unread dot, the title (bold while unread), the body in grey, the
// picture when it has loaded, and the time. Cards are as wide as the list and as tall as their text; a
// picture that fails to load takes no space.

#include <QStyledItemDelegate>

class PictureCache;
class QAbstractItemView;

class NotificationCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int cardGap = 10;
    static constexpr int padding = 16;
    static constexpr int dotSize = 8;
    static constexpr int pictureHeight = 140;

    NotificationCardDelegate(QAbstractItemView& view, PictureCache& pictures, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Layout {
        QRect card;
        QRect dot;
        QRect title;
        QRect body;
        QRect picture;
        QRect when;
    };
    Layout layoutFor(const QRect& cell, const QModelIndex& index) const;

    QAbstractItemView& m_view;
    PictureCache& m_pictures;
};
