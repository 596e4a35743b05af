/*
 * Builds, once per catalogue, an index that each keystroke is answered from, and groups servers by
 * location for the lists. The constructor lower-cases every server's location and name into one
 * text with a table of starts. It also numbers the distinct lower-cased locations in order of
 * first appearance and ranks servers by shown location name. matching finds the servers a query
 * lets through, and groupServers buckets them by location, orders the buckets, puts the selected
 * location first and lays all members out in one list that the groups point into. GroupExpansion
 * records which groups are open, with an opening rule that runs only once.
 */
#include "view/screens/servers/country_grouping.h"

#include "controller/backend_links.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace {
const QString unknownLocation = QStringLiteral("Unknown");
const QChar separator = QLatin1Char('\n');
} // namespace

QString serverFlagUrl(const Server& server) {
    if (!server.country || !server.country->icon)
        return QString();
    return BackendLinks::buildIconUrl(*server.country->icon);
}

// An empty "vpn_country" counts as none, so it falls under the same label as a missing one.
QString locationName(const Server& server) {
    if (server.vpnCountry && !server.vpnCountry->isEmpty())
        return *server.vpnCountry;
    return unknownLocation;
}

// Unlike locationName, there is no fallback here: a selection without "vpn_country" gives no key,
// so no group is put first.
std::optional<QString> selectedLocationKey(const std::optional<Server>& selected) {
    if (!selected || !selected->vpnCountry)
        return std::nullopt;
    return selected->vpnCountry->toLower();
}

bool isSameServer(const Server& server, const std::optional<Server>& selected) {
    return selected && selected->id == server.id;
}

// Locations are numbered by their lower-cased name, so "Spain" and "spain" share a number while
// each server keeps its own spelling in name.
ServerSearchIndex::ServerSearchIndex(const std::vector<Server>& catalogue) {
    m_entries.reserve(catalogue.size());
    QHash<QString, QString> flagUrls; // the servers of a country share its icon
    for (const Server& server : catalogue) {
        Entry entry;
        entry.name = locationName(server);
        const QString key = entry.name.toLower();
        auto known = m_locationByKey.constFind(key);
        if (known == m_locationByKey.constEnd()) {
            known = m_locationByKey.insert(key, locationCount());
            m_locationKeys.push_back(key);
        }
        entry.location = *known;
        // For a server with location "Spain" and name "Madrid-1", followed by one with no location
        // and name "X", m_text becomes "spain\nmadrid-1\n\nx\n" and m_textStarts ends as [0, 6,
        // 15, 16, 18] once the closing entry is added.
        m_textStarts.push_back(m_text.size());
        m_text += server.vpnCountry.value_or(QString()).toLower() + separator;
        m_textStarts.push_back(m_text.size());
        m_text += server.name.value_or(QString()).toLower() + separator;
        // The flag link is built once per icon value and reused by later servers with the same
        // icon; a server without an icon keeps an empty flagUrl.
        if (server.country && server.country->icon) {
            auto flag = flagUrls.constFind(*server.country->icon);
            if (flag == flagUrls.constEnd())
                flag = flagUrls.insert(*server.country->icon, serverFlagUrl(server));
            entry.flagUrl = *flag;
        }
        m_entries.push_back(std::move(entry));
    }

    // The closing entry lets the last name's length be taken as the difference of two starts, like
    // every other text.
    m_textStarts.push_back(m_text.size());

    // Ranks come from a stable sort of catalogue positions by shown name, compared code unit by
    // code unit, so equal names keep catalogue order and each rank from 0 to size() - 1 is used
    // once.
    std::vector<int> order(m_entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return QString::compare(m_entries[a].name, m_entries[b].name, Qt::CaseSensitive) < 0;
    });
    for (int place = 0; place < size(); ++place)
        m_entries[order[place]].rank = place;
}

bool ServerSearchIndex::matches(int server, const QString& loweredQuery) const {
    if (loweredQuery.isEmpty())
        return true;
    // A server without a location is searched by its name only: "Unknown" is a label, not its location.
    const auto text = [this](size_t start) {
        // Each slice drops the trailing line break: its length is the next start minus this start,
        // minus one.
        return QStringView(m_text).sliced(m_textStarts[start], m_textStarts[start + 1] - m_textStarts[start] - 1);
    };
    const size_t location = 2 * static_cast<size_t>(server);
    return text(location).contains(loweredQuery) || text(location + 1).contains(loweredQuery);
}

std::vector<int> ServerSearchIndex::matching(const QString& loweredQuery) const {
    std::vector<int> found;
    found.reserve(static_cast<size_t>(size()));
    // An empty query takes the loop, since matches lets every server through; a query holding a
    // line break also takes it and finds nothing, because no slice holds one.
    if (loweredQuery.isEmpty() || loweredQuery.contains(separator)) {
        for (int server = 0; server < size(); ++server) {
            if (matches(server, loweredQuery))
                found.push_back(server);
        }
        return found;
    }
    // Without a line break in the query a hit never spans two texts: each hit names its server, and the search
    // goes on at the next server.
    int server = 0;
    for (qsizetype at = m_text.indexOf(loweredQuery); at >= 0;) {
        // Moves server forward until the next server's location starts after the hit; the closing
        // entry of m_textStarts bounds the last server. With the example text above, a hit for "a"
        // at 2 stays on server 0, and the next search starts at 15 and finds nothing.
        while (m_textStarts[2 * static_cast<size_t>(server + 1)] <= at)
            ++server;
        found.push_back(server);
        ++server;
        if (server >= size())
            break;
        // Jumping to the next server's location start lists a server once even when both of its
        // texts hold the query.
        at = m_text.indexOf(loweredQuery, m_textStarts[2 * static_cast<size_t>(server)]);
    }
    return found;
}

int countMatching(const ServerSearchIndex& index, const QString& query) {
    // Lower-cases here because the index holds only lower-cased texts.
    return static_cast<int>(index.matching(query.toLower()).size());
}

ServerGrouping groupServers(const ServerSearchIndex& index, const QString& query,
                            const std::optional<Server>& selected) {
    const QString lowered = query.toLower();
    const int locations = index.locationCount();
    std::vector<int> shown = index.matching(lowered);
    // firstShown holds the first shown server of each location in catalogue order, or -1 when the
    // location has no shown member; memberCount counts the shown members per location.
    std::vector<int> firstShown(static_cast<size_t>(locations), -1);
    std::vector<int> memberCount(static_cast<size_t>(locations), 0);
    for (int server : shown) {
        const int location = index.location(server);
        if (memberCount[location]++ == 0)
            firstShown[location] = server;
    }

    // A group takes the place of its first shown member among all servers ordered by location name: ranks are
    // distinct, so placing each group at its rank sorts them without comparing a text.
    std::vector<int> locationAtRank(static_cast<size_t>(index.size()), -1);
    for (int location = 0; location < locations; ++location) {
        if (firstShown[location] >= 0)
            locationAtRank[index.rank(firstShown[location])] = location;
    }
    const std::optional<QString> pinnedKey = selectedLocationKey(selected);
    // A selected server whose location is not in this catalogue gives -1, so no group is put
    // first.
    const int pinned = pinnedKey ? index.locationOf(*pinnedKey) : -1;

    // Each group's members get a stretch of one list, in group order; firstShown becomes where a stretch begins.
    std::vector<int> order;
    order.reserve(static_cast<size_t>(locations));
    // The selected location leads only when the query left it a member; otherwise it is absent
    // from order, since locationAtRank never holds it either.
    if (pinned >= 0 && firstShown[pinned] >= 0)
        order.push_back(pinned);
    for (int location : locationAtRank) {
        if (location >= 0 && location != pinned)
            order.push_back(location);
    }
    // Example: shown servers 0, 1 and 2 in locations 0, 1 and 0, with order [1, 0], give starts 1
    // and 0, and members becomes [1, 0, 2], so each group's stretch keeps catalogue order.
    int start = 0;
    for (int location : order) {
        firstShown[location] = start;
        start += memberCount[location];
    }
    ServerGrouping grouping;
    grouping.members.resize(shown.size());
    // firstShown now serves as a write cursor that moves one place for each member written.
    for (int server : shown)
        grouping.members[firstShown[index.location(server)]++] = server;
    grouping.groups.reserve(order.size());
    // The spans are taken after members has its final size, so they stay valid; moving a
    // ServerGrouping moves the vector and keeps the same buffer.
    const int* next = grouping.members.data();
    for (int location : order) {
        grouping.groups.push_back({location, std::span<const int>(next, static_cast<size_t>(memberCount[location]))});
        next += memberCount[location];
    }
    return grouping;
}

void GroupExpansion::noteGrouping(const ServerSearchIndex& index, const std::vector<CountryGroup>& groups,
                                  const std::optional<QString>& selectedKey) {
    // Only the first grouping opens groups by itself; later groupings, whatever their query, leave
    // the set alone.
    if (m_initialDone)
        return;
    m_initialDone = true;
    for (const CountryGroup& group : groups) {
        const QString& key = index.locationKey(group.location);
        // Counts the members that the first grouping shows, so a query active at that moment can
        // make a larger group count as a single server.
        if (group.members.size() == 1 || (selectedKey && key == *selectedKey))
            m_keys.insert(key);
    }
}

void GroupExpansion::toggle(const QString& key) {
    // QSet::remove reports whether the key was there; if it was not, the key is added, so each
    // call flips the group.
    if (!m_keys.remove(key))
        m_keys.insert(key);
}
