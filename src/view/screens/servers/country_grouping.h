#pragma once
// The catalogue as the servers page and the server select panel show it: filtered by the search text, grouped by
// location, the selected server's location first. Plain functions over the catalogue, shared by both lists.
// A server's location is its "vpn_country"; one without (or with an empty one) belongs to "Unknown".

#include "model/server.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

/// One location group: members are indices into the catalogue, in catalogue order.
struct CountryGroup {
    QString key;     // the lower-cased location name
    QString name;    // the first member's location, as sent
    QString flagUrl; // the first member's country icon, made absolute; empty when it has none
    std::vector<int> members;
};

/// The lower-cased texts a search compares against, worked out once per catalogue so a keystroke only compares.
class ServerSearchIndex {
public:
    explicit ServerSearchIndex(const std::vector<Server>& catalogue);

    int size() const { return static_cast<int>(m_entries.size()); }
    /// A query that is empty lets every server through; otherwise its lower-cased form must occur in the
    /// lower-cased location or the lower-cased name.
    bool matches(int server, const QString& loweredQuery) const;
    const QString& key(int server) const { return m_entries[server].key; }

private:
    struct Entry {
        QString key;
        QString loweredLocation; // empty when the server has none
        QString loweredName;
    };
    std::vector<Entry> m_entries;
};

/// The location shown for a server: its "vpn_country", or "Unknown".
QString locationName(const Server& server);
/// The server's country icon made absolute; empty when it has none.
QString serverFlagUrl(const Server& server);
/// The lower-cased location of the selected server, none without one.
std::optional<QString> selectedLocationKey(const std::optional<Server>& selected);
/// The same server in the sense of a selection: equal "id" values as sent (a number never equals a text).
bool isSameServer(const Server& server, const std::optional<Server>& selected);

/// How many catalogue servers the query lets through.
int countMatching(const ServerSearchIndex& index, const QString& query);

/// The groups to show, in display order: the selected server's location first, then by name, code unit by code
/// unit (every upper-case initial before any lower-case one).
std::vector<CountryGroup> groupServers(const std::vector<Server>& catalogue, const ServerSearchIndex& index,
                                       const QString& query, const std::optional<Server>& selected);

/// Which location groups are open. The first grouping a list makes opens the groups of one server and the
/// selected server's location; after that only the user opens and closes groups. Keys are never forgotten.
class GroupExpansion {
public:
    /// Runs the first-grouping rule once; later calls do nothing.
    void noteGrouping(const std::vector<CountryGroup>& groups, const std::optional<QString>& selectedKey);
    bool isExpanded(const QString& key) const { return m_keys.contains(key); }
    void toggle(const QString& key);

private:
    QSet<QString> m_keys;
    bool m_initialDone = false;
};
