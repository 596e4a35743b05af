/*
 * Keeps the multi-hop selection as an ordered list of server ids that mirrors the stored
 * preference. load replaces the list from the stored value, toggle edits it, and save writes the
 * whole list back after every toggle. hopIndex and shownHops both match servers by serverId, not
 * by the Server objects.
 */
#include "controller/hop_selection.h"

#include "controller/connection/connection_controller.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"

#include <QJsonArray>

#include <algorithm>

HopSelection::HopSelection(PreferenceStore& preferences) : m_preferences(preferences) {}

void HopSelection::load() {
    m_ids =
        ConnectionController::_parseMultiHopIds(m_preferences.read(PrefKey::multiHopServers).value_or(QJsonValue()));
}

qint64 HopSelection::serverId(const Server& server) {
    // Every server without an integer id maps to 0, so all such servers share one slot and match
    // each other.
    return server.integerId().value_or(0);
}

int HopSelection::hopIndex(const Server& server) const {
    const auto found = std::find(m_ids.begin(), m_ids.end(), serverId(server));
    return found == m_ids.end() ? -1 : static_cast<int>(found - m_ids.begin());
}

void HopSelection::toggle(const Server& server) {
    const qint64 id = serverId(server);
    const auto found = std::find(m_ids.begin(), m_ids.end(), id);
    // When the selection is full, toggling an unselected server changes nothing, yet the list is
    // still saved.
    if (found != m_ids.end())
        m_ids.erase(found);
    else if (!isFull())
        m_ids.push_back(id);
    save();
}

std::vector<Server> HopSelection::shownHops(const std::vector<Server>& servers) const {
    std::vector<Server> hops;
    for (qint64 id : m_ids) {
        const auto server = std::find_if(servers.begin(), servers.end(),
                                         [id](const Server& candidate) { return serverId(candidate) == id; });
        if (server != servers.end())
            hops.push_back(*server);
    }
    return hops;
}

void HopSelection::save() {
    QJsonArray stored;
    for (qint64 id : m_ids)
        stored.append(id);
    m_preferences.write(PrefKey::multiHopServers, stored);
    // This only ever turns multi-hop on: dropping back to one hop leaves the stored flag as it
    // was.
    if (count() >= 2)
        m_preferences.write(PrefKey::multiHop, true);
}
