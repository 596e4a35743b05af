/*
 * Flattens the catalogue into header, tile and nested-tile rows for a list view, and drives the
 * fade of groups that open or close. Each setter that changes the catalogue, selection or query
 * calls regroup, which reruns groupServers over the search index; layRows then rebuilds m_rows
 * inside a model reset. m_openLocations mirrors m_expansion by location number: it is refilled
 * after a catalogue change and after the first grouping, and toggleGroup writes one entry
 * directly. While a group fades, m_revealing holds its progress and its members stay laid out
 * until the animation's finished handler removes it and lays the rows again.
 */
#include "view/screens/servers/server_list_model.h"

#include "view/transition/animation_policy.h"

#include <QVariantAnimation>

ServerListModel::ServerListModel(std::vector<Server> catalogue, std::optional<Server> selected, QObject* parent)
    : QAbstractListModel(parent), m_catalogue(std::move(catalogue)),
      m_index(std::make_unique<ServerSearchIndex>(m_catalogue)), m_selected(std::move(selected)) {
    // layRows reads isExpanded through this table, so it is sized to the index's locations before
    // the first regroup.
    refreshOpenLocations();
    regroup();
}

ServerListModel::~ServerListModel() = default;

int ServerListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ServerListModel::data(const QModelIndex& index, int role) const {
    // Rows past the end give an empty variant instead of indexing m_rows out of range.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ServerListRow& entry = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (entry.kind == ServerListRow::Kind::Header)
            return groupName(entry.group);
        if (entry.kind == ServerListRow::Kind::Tile)
            return locationName(m_catalogue[entry.server]);
        // A nested tile shows the server's own name, or an empty string when it has none.
        return m_catalogue[entry.server].name.value_or(QString());
    case KindRole:
        return static_cast<int>(entry.kind);
    case ServerIdRole:
        // Headers carry -1 as their server, so they report no id.
        return entry.server < 0 ? QVariant() : m_catalogue[entry.server].id.toVariant();
    case GroupKeyRole:
        return groupKey(entry.group);
    case ExpandedRole:
        return isExpanded(entry.group);
    default:
        return {};
    }
}

void ServerListModel::setCatalogue(std::vector<Server> catalogue) {
    m_catalogue = std::move(catalogue);
    // A new index is built for the new catalogue before grouping reads it.
    m_index = std::make_unique<ServerSearchIndex>(m_catalogue);
    refreshOpenLocations();
    regroup();
}

void ServerListModel::setSelection(std::optional<Server> selected) {
    m_selected = std::move(selected);
    regroup();
}

void ServerListModel::setConnected(bool connected) {
    if (m_connected == connected)
        return;
    m_connected = connected;
    // Only painting depends on the connected flag, so rows are repainted without a reset; an empty
    // list emits nothing, because index(-1) would be invalid.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

void ServerListModel::setQuery(const QString& query) {
    if (m_query == query)
        return;
    m_query = query;
    regroup();
}

void ServerListModel::toggleGroup(int row) {
    // Only header rows toggle; tiles and out-of-range rows are ignored.
    if (row < 0 || row >= rowCount() || m_rows[row].kind != ServerListRow::Kind::Header)
        return;
    const QString key = groupKey(m_rows[row].group);
    m_expansion.toggle(key);
    const bool opening = m_expansion.isExpanded(key);
    // The open table is updated by location number here, so layRows below sees the new state
    // without a full refreshOpenLocations.
    m_openLocations[m_grouping.groups[m_rows[row].group].location] = opening ? 1 : 0;
    // With animations off, the members appear or vanish in this reset with no fade.
    if (Animations::enabled())
        animateReveal(key, opening);
    beginResetModel();
    layRows();
    endResetModel();
}

int ServerListModel::totalServerCount() const {
    return static_cast<int>(m_grouping.members.size());
}

std::optional<Server> ServerListModel::serverAt(int row) const {
    if (row < 0 || row >= rowCount() || m_rows[row].server < 0)
        return std::nullopt;
    return m_catalogue[m_rows[row].server];
}

bool ServerListModel::groupHoldsSelection(int group) const {
    for (int member : m_grouping.groups[group].members) {
        if (isSelected(member))
            return true;
    }
    return false;
}

qreal ServerListModel::reveal(int group) const {
    const QString& key = groupKey(group);
    // A fading group reports its animated progress; otherwise the value snaps to 1 or 0 from its
    // open state.
    if (const auto found = m_revealing.constFind(key); found != m_revealing.constEnd())
        return *found;
    return isExpanded(group) ? 1.0 : 0.0;
}

int ServerListModel::selectedRow() const {
    for (int at = 0; at < rowCount(); ++at) {
        const ServerListRow& entry = m_rows[at];
        if (entry.server >= 0 && isSelected(entry.server))
            return at;
        // A closed header stands in for a selected member hidden under it; rows are scanned in
        // order, so the first match wins.
        if (entry.kind == ServerListRow::Kind::Header && !isExpanded(entry.group) && groupHoldsSelection(entry.group))
            return at;
    }
    return -1;
}

void ServerListModel::regroup() {
    beginResetModel();
    m_grouping = groupServers(*m_index, m_query, m_selected);
    // The initial open groups are decided once, from the first grouping and the selected server's
    // location; later regroups keep whatever the user opened or closed.
    if (!m_expansion.initialExpansionDone()) {
        m_expansion.noteGrouping(*m_index, m_grouping.groups, selectedLocationKey(m_selected));
        refreshOpenLocations();
    }
    layRows();
    endResetModel();
}

void ServerListModel::layRows() {
    m_rows.clear();
    m_nestedRows = 0;
    // Reserves room for every server plus one header per group, the most rows the loop can add.
    m_rows.reserve(m_catalogue.size() + m_grouping.groups.size());
    for (int at = 0; at < static_cast<int>(m_grouping.groups.size()); ++at) {
        const CountryGroup& owner = m_grouping.groups[at];
        // A group of one becomes a single top-level Tile with no header.
        if (owner.members.size() == 1) {
            m_rows.push_back({ServerListRow::Kind::Tile, at, owner.members.front(), false});
            continue;
        }
        m_rows.push_back({ServerListRow::Kind::Header, at, -1, false});
        // A closing group keeps its members on screen until they have faded out.
        if (!isExpanded(at) && !m_revealing.contains(groupKey(at)))
            continue;
        for (int member : owner.members)
            m_rows.push_back({ServerListRow::Kind::NestedTile, at, member, false});
        // Marks the last row so the delegate closes the group's box under it.
        m_rows.back().lastInGroup = true;
        // Any nested row makes rowsUniform false, so the view measures each row.
        m_nestedRows += static_cast<int>(owner.members.size());
    }
}

void ServerListModel::refreshOpenLocations() {
    // Resized to the index's current location count, so location numbers from a new catalogue
    // never read past the end.
    m_openLocations.assign(static_cast<size_t>(m_index->locationCount()), 0);
    for (int location = 0; location < m_index->locationCount(); ++location)
        m_openLocations[location] = m_expansion.isExpanded(m_index->locationKey(location)) ? 1 : 0;
}

void ServerListModel::animateReveal(const QString& key, bool opening) {
    // Taking a reference into m_revealAnimations inserts a null entry for a new key, and the new
    // animation is then stored in place.
    QVariantAnimation*& animation = m_revealAnimations[key];
    // A toggle during a fade starts from the current progress: for example, closing at 0.6 fades
    // from 0.6 to 0 instead of jumping to 1 first.
    const qreal from = m_revealing.value(key, opening ? 0.0 : 1.0);
    if (!animation) {
        animation = new QVariantAnimation(this);
        connect(animation, &QVariantAnimation::valueChanged, this, [this, key](const QVariant& value) {
            // Each step stores the progress and repaints every row; the layout does not change, so
            // no reset is needed.
            m_revealing[key] = value.toReal();
            if (!m_rows.empty())
                emit dataChanged(index(0), index(rowCount() - 1));
        });
        // When the fade ends, the group leaves m_revealing, which lets layRows drop a closed
        // group's members; the animation is taken out of the map and deleted later, because it is
        // still emitting.
        connect(animation, &QVariantAnimation::finished, this, [this, key] {
            m_revealing.remove(key);
            m_revealAnimations.take(key)->deleteLater();
            beginResetModel();
            layRows();
            endResetModel();
        });
    }
    // Stopping first lets a reused animation restart from the new start value.
    animation->stop();
    m_revealing[key] = from;
    animation->setDuration(revealMs);
    animation->setStartValue(from);
    animation->setEndValue(opening ? 1.0 : 0.0);
    animation->start();
}
