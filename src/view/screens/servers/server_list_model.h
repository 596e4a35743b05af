#pragma once
// The catalogue as one flat list of rows for the servers page and the server select panel: a header per location
// group of several servers with its members under it while the group is open, and a top-level tile for a group
// of one. It holds a copy of the catalogue with its search index, the selection, whether the tunnel is up, the
// search text and the open groups; every change regroups (a keystroke costs one filter and a count: the order of
// the groups comes with the index).
// Opening and closing a group fades its members over 200 ms (at once while animations are off).

#include "view/screens/servers/country_grouping.h"

#include <QAbstractListModel>
#include <QHash>

#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

struct ServerListRow {
    enum class Kind { Header, Tile, NestedTile };
    Kind kind = Kind::Tile;
    int group = 0;
    int server = -1;          // catalogue index; -1 for a header
    bool lastInGroup = false; // a nested tile that closes its group's box
};

class ServerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, ServerIdRole, GroupKeyRole, ExpandedRole };
    static constexpr int revealMs = 200;

    explicit ServerListModel(std::vector<Server> catalogue = {}, std::optional<Server> selected = {},
                             QObject* parent = nullptr);
    ~ServerListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setCatalogue(std::vector<Server> catalogue);
    void setSelection(std::optional<Server> selected);
    /// vpnState is "connected": the selected server's tile shows the pill.
    void setConnected(bool connected);
    void setQuery(const QString& query);
    /// Opens or closes the group of a header row.
    void toggleGroup(int row);

    QString query() const { return m_query; }
    int totalServerCount() const;
    bool isEmpty() const { return m_rows.empty(); }
    /// Every row has the same height: no group shows its members (a list view can then skip measuring rows).
    bool rowsUniform() const { return m_nestedRows == 0; }
    bool isConnected() const { return m_connected; }
    const ServerListRow& row(int row) const { return m_rows[row]; }
    const CountryGroup& group(int group) const { return m_grouping.groups[group]; }
    /// The group's lower-cased location, its name as its first member sends it, and that member's flag link.
    const QString& groupKey(int group) const { return m_index->locationKey(m_grouping.groups[group].location); }
    const QString& groupName(int group) const { return m_index->name(m_grouping.groups[group].members.front()); }
    const QString& groupFlagUrl(int group) const { return m_index->flagUrl(m_grouping.groups[group].members.front()); }
    const Server& server(int catalogueIndex) const { return m_catalogue[catalogueIndex]; }
    /// The server of a tile row; none for a header.
    std::optional<Server> serverAt(int row) const;
    bool isSelected(int catalogueIndex) const { return isSameServer(m_catalogue[catalogueIndex], m_selected); }
    bool groupHoldsSelection(int group) const;
    bool isExpanded(int group) const { return m_openLocations[m_grouping.groups[group].location] != 0; }
    /// 1 for an open group, 0 for a closed one, in between while it opens or closes.
    qreal reveal(int group) const;
    /// The row of the selected server's tile, or of its group's header while the group is closed; -1 without.
    int selectedRow() const;

private:
    void regroup();
    void layRows();
    /// Reads the open groups by location number so that laying rows looks up no text.
    void refreshOpenLocations();
    void animateReveal(const QString& key, bool opening);

    std::vector<Server> m_catalogue;
    std::unique_ptr<ServerSearchIndex> m_index;
    std::optional<Server> m_selected;
    bool m_connected = false;
    QString m_query;
    GroupExpansion m_expansion;
    std::vector<char> m_openLocations; // by the index's location number
    ServerGrouping m_grouping;
    std::vector<ServerListRow> m_rows;
    int m_nestedRows = 0;
    QHash<QString, qreal> m_revealing; // groups fading in or out, with their progress
    QHash<QString, QVariantAnimation*> m_revealAnimations;
};
