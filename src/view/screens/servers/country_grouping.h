#pragma once
// The catalogue as the servers page and the server select panel show it: filtered by the search text, grouped by
// location, the selected server's location first. Plain functions over the catalogue, shared by both lists.
// A server's location is its "vpn_country"; one without (or with an empty one) belongs to "Unknown".

#include "model/server.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <span>
#include <vector>

/// One location group: members are indices into the catalogue, in catalogue order. Its texts come from the
/// search index (ServerSearchIndex::locationKey, and name and flagUrl of the first member), so a keystroke copies
/// no text.
struct CountryGroup {
    int location = -1; // the search index's number for the lower-cased location
    std::span<const int> members;
};

/// The groups to show, with the one list their members lie in (one allocation per keystroke, not one per group).
/// Moved, never copied: the groups point into the list.
struct ServerGrouping {
    std::vector<int> members;
    std::vector<CountryGroup> groups;

    ServerGrouping() = default;
    ServerGrouping(ServerGrouping&&) = default;
    ServerGrouping& operator=(ServerGrouping&&) = default;
    ServerGrouping(const ServerGrouping&) = delete;
    ServerGrouping& operator=(const ServerGrouping&) = delete;
};

/// What a search and a grouping need of each server, worked out once per catalogue so that a keystroke only
/// compares texts and counts: the lower-cased texts to search, the location as a number, the location's name and
/// flag link, and the server's place in the order of groups.
class ServerSearchIndex {
public:
    explicit ServerSearchIndex(const std::vector<Server>& catalogue);

    int size() const { return static_cast<int>(m_entries.size()); }
    /// A query that is empty lets every server through; otherwise its lower-cased form must occur in the
    /// lower-cased location or the lower-cased name.
    bool matches(int server, const QString& loweredQuery) const;
    /// The servers the query lets through, in catalogue order.
    std::vector<int> matching(const QString& loweredQuery) const;
    const QString& key(int server) const { return m_locationKeys[m_entries[server].location]; }
    /// The distinct lower-cased locations, numbered from 0 in order of first appearance.
    int locationCount() const { return static_cast<int>(m_locationKeys.size()); }
    int location(int server) const { return m_entries[server].location; }
    const QString& locationKey(int location) const { return m_locationKeys[location]; }
    /// The location's number; -1 when no server is there.
    int locationOf(const QString& key) const { return m_locationByKey.value(key, -1); }
    /// The server's location as sent, or "Unknown": a group is named after its first member.
    const QString& name(int server) const { return m_entries[server].name; }
    /// The server's country icon made absolute; empty when it has none.
    const QString& flagUrl(int server) const { return m_entries[server].flagUrl; }
    /// The server's place when all servers are ordered by location name, code unit by code unit, then by catalogue
    /// order: a group is ordered by the rank of the first member it shows.
    int rank(int server) const { return m_entries[server].rank; }

private:
    struct Entry {
        QString name;
        QString flagUrl;
        int location = 0;
        int rank = 0;
    };
    std::vector<Entry> m_entries;
    // Every server's lower-cased location and name, each followed by a line break, one server after another: a
    // search runs over one text instead of two per server. m_textStarts[2i] is where server i's location begins,
    // m_textStarts[2i + 1] where its name begins; one more entry marks the end.
    QString m_text;
    std::vector<qsizetype> m_textStarts;
    std::vector<QString> m_locationKeys;
    QHash<QString, int> m_locationByKey;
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
ServerGrouping groupServers(const ServerSearchIndex& index, const QString& query,
                            const std::optional<Server>& selected);

/// Which location groups are open. The first grouping a list makes opens the groups of one server and the
/// selected server's location; after that only the user opens and closes groups. Keys are never forgotten.
class GroupExpansion {
public:
    /// Runs the first-grouping rule once; later calls do nothing.
    void noteGrouping(const ServerSearchIndex& index, const std::vector<CountryGroup>& groups,
                      const std::optional<QString>& selectedKey);
    bool isExpanded(const QString& key) const { return m_keys.contains(key); }
    void toggle(const QString& key);
    bool initialExpansionDone() const { return m_initialDone; }

private:
    QSet<QString> m_keys;
    bool m_initialDone = false;
};
