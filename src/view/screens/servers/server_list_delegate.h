#pragma once
// Paints the rows of a ServerListModel: location headers (flag, name, "{n} servers", signal bars, a chevron that
// turns while the group opens), top-level tiles as cards and nested tiles in their group's box. The selected
// server's card is tinted; its end shows the pill while connected, else a check. Colours come from the theme at
// paint time; icons and flags are drawn once per size and kept.

#include "view/screens/servers/server_list_look.h"
#include "view/widgets/flag_painter.h"

#include <QHash>
#include <QStyledItemDelegate>

class ServerListModel;
struct ServerListRow;

class ServerListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int cardHeight = 64;
    static constexpr int nestedHeight = 48;
    static constexpr int gap = 8;
    static constexpr int cardRadius = 12;

    explicit ServerListDelegate(ServerListLook look, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    const ServerListLook& look() const { return m_look; }

private:
    struct Context;
    struct Flag {
        int side;
        QString url;
        QString country;
    };
    /// A header's or top-level tile's rounded card, tinted when it holds the selection, with the focus ring.
    void paintCard(QPainter& painter, const Context& context, const QRect& card, int corners, bool tinted) const;
    /// Flag at the left of `line`, the signal bars ending at `barsRight`, the texts between them.
    void paintLine(QPainter& painter, const Context& context, const QRect& line, const Flag& flag, int barsRight,
                   const QString& title, const QString& subtitle, bool bold) const;
    void paintHeader(QPainter& painter, const Context& context) const;
    void paintTile(QPainter& painter, const Context& context) const;
    void paintNested(QPainter& painter, const Context& context) const;
    /// Draws the selected server's pill or check (or nothing) ending at `right`; returns the left edge used.
    int paintEnd(QPainter& painter, const Context& context, int right, int centreY, bool topLevel) const;
    void paintTexts(QPainter& painter, const QRect& area, const QString& title, const QString& subtitle,
                    const Context& context, bool bold) const;
    const QPixmap& icon(const QString& name, int size, const QColor& colour, qreal ratio) const;
    /// Fills `rect` with `colour`, the given corners rounded, from a pixmap made once per size and colour.
    void fillRounded(QPainter& painter, const QRect& rect, qreal radius, int corners, const QColor& colour,
                     qreal ratio) const;

    ServerListLook m_look;
    mutable FlagPainter m_flags;
    mutable QHash<QString, QPixmap> m_icons;
    mutable QHash<QString, QPixmap> m_shapes;
};

/// Four accent bars, 2.5 wide, 4 to 11.5 high, 1.5 apart, standing on `bottomLeft`; the same for every server.
void paintSignalBars(QPainter& painter, QPointF bottomLeft, const QColor& colour);
constexpr qreal signalBarsWidth = 4 * 2.5 + 3 * 1.5;
constexpr qreal signalBarsHeight = 11.5;
