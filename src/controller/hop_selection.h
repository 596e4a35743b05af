#pragma once
// The multi-hop page's selection: up to three server ids in hop order, read from and written to the stored hop
// list ("multi_hop_servers", read by the same rule as the connection side). Every toggle stores the whole list,
// and turns "multi_hop" on once two or more servers are chosen; turning it off is the settings page's alone.

#include "model/server.h"

#include <vector>

class PreferenceStore;

class HopSelection {
public:
    static constexpr int maxHops = 3;

    explicit HopSelection(PreferenceStore& preferences);

    /// Re-reads the stored list; anything unreadable gives an empty selection.
    void load();
    const std::vector<qint64>& ids() const { return m_ids; }
    int count() const { return static_cast<int>(m_ids.size()); }
    bool isFull() const { return count() >= maxHops; }

    /// A server's id as the page handles it: 0 when it is no whole number.
    static qint64 serverId(const Server& server);
    /// Position of the server in hop order, -1 when it is not selected.
    int hopIndex(const Server& server) const;

    /// Removes the server's first occurrence, or appends it while fewer than three are chosen; then stores.
    void toggle(const Server& server);

    /// The chosen servers found in `servers`, in hop order; ids matching no server are left out.
    std::vector<Server> shownHops(const std::vector<Server>& servers) const;

private:
    void save();

    PreferenceStore& m_preferences;
    std::vector<qint64> m_ids;
};
