#include "view/screens/servers/country_grouping.h"

#include "controller/backend_links.h"

#include <QHash>

#include <algorithm>

namespace {
const QString unknownLocation = QStringLiteral("Unknown");
} // namespace

QString serverFlagUrl(const Server& server) {
    if (!server.country || !server.country->icon)
        return QString();
    return BackendLinks::buildIconUrl(*server.country->icon);
}

QString locationName(const Server& server) {
    if (server.vpnCountry && !server.vpnCountry->isEmpty())
        return *server.vpnCountry;
    return unknownLocation;
}

std::optional<QString> selectedLocationKey(const std::optional<Server>& selected) {
    if (!selected || !selected->vpnCountry)
        return std::nullopt;
    return selected->vpnCountry->toLower();
}

bool isSameServer(const Server& server, const std::optional<Server>& selected) {
    return selected && selected->id == server.id;
}

ServerSearchIndex::ServerSearchIndex(const std::vector<Server>& catalogue) {
    m_entries.reserve(catalogue.size());
    for (const Server& server : catalogue)
        m_entries.push_back({locationName(server).toLower(), server.vpnCountry.value_or(QString()).toLower(),
                             server.name.value_or(QString()).toLower()});
}

bool ServerSearchIndex::matches(int server, const QString& loweredQuery) const {
    if (loweredQuery.isEmpty())
        return true;
    // A server without a location is searched by its name only: "Unknown" is a label, not its location.
    const Entry& entry = m_entries[server];
    return entry.loweredLocation.contains(loweredQuery) || entry.loweredName.contains(loweredQuery);
}

int countMatching(const ServerSearchIndex& index, const QString& query) {
    const QString lowered = query.toLower();
    int count = 0;
    for (int server = 0; server < index.size(); ++server)
        count += index.matches(server, lowered) ? 1 : 0;
    return count;
}

std::vector<CountryGroup> groupServers(const std::vector<Server>& catalogue, const ServerSearchIndex& index,
                                       const QString& query, const std::optional<Server>& selected) {
    const QString lowered = query.toLower();
    std::vector<CountryGroup> groups;
    QHash<QString, int> byKey;
    for (int server = 0; server < index.size(); ++server) {
        if (!index.matches(server, lowered))
            continue;
        const QString& key = index.key(server);
        auto found = byKey.constFind(key);
        if (found == byKey.constEnd()) {
            found = byKey.insert(key, static_cast<int>(groups.size()));
            groups.push_back({key, locationName(catalogue[server]), serverFlagUrl(catalogue[server]), {}});
        }
        groups[*found].members.push_back(server);
    }

    const std::optional<QString> pinned = selectedLocationKey(selected);
    std::stable_sort(groups.begin(), groups.end(), [&pinned](const CountryGroup& a, const CountryGroup& b) {
        const bool aPinned = pinned && a.key == *pinned;
        const bool bPinned = pinned && b.key == *pinned;
        if (aPinned != bPinned)
            return aPinned;
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return groups;
}

void GroupExpansion::noteGrouping(const std::vector<CountryGroup>& groups, const std::optional<QString>& selectedKey) {
    if (m_initialDone)
        return;
    m_initialDone = true;
    for (const CountryGroup& group : groups) {
        if (group.members.size() == 1 || (selectedKey && group.key == *selectedKey))
            m_keys.insert(group.key);
    }
}

void GroupExpansion::toggle(const QString& key) {
    if (!m_keys.remove(key))
        m_keys.insert(key);
}
