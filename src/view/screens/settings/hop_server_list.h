#pragma once
// The multi-hop page's server list as model/view, so a catalogue of any size draws only the rows in sight. The
// model lists every catalogue server with its hop mark; the delegate paints a row as a tile: flag, country and
// name, and at the end the "Hop n" pill, the blocked mark (three already chosen) or the add mark.

#include "view/widgets/flag_painter.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

class ConnectionController;
class FlagCache;
class HopSelection;

class HopServerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { subtitleRole = Qt::UserRole + 1, flagUrlRole, hopIndexRole, blockedRole };

    HopServerListModel(const ConnectionController& connection, const HopSelection& selection,
                       QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    /// The marks changed (after a tap).
    void selectionChanged();
    /// The catalogue was replaced.
    void reload();

private:
    const ConnectionController& m_connection;
    const HopSelection& m_selection;
};

class HopServerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;
    static constexpr int rowGap = 8;

    explicit HopServerDelegate(FlagCache* flags, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    mutable FlagPainter m_flagPainter;
};
