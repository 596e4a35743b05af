/*
 * Maps SplitTunnelSettings to three preference keys: read takes the switch through readBool and
 * keeps only non-empty strings from the two arrays, and write stores all three through one
 * writeAll so they reach the file together.
 */
#include "storage/split_tunnel_settings.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"

#include <QJsonArray>

namespace {

// A missing key or a value that is not an array gives an empty list; e.g. ["a", 3, ""] yields just
// ["a"].
QStringList texts(const std::optional<QJsonValue>& value) {
    QStringList list;
    if (!value || !value->isArray())
        return list;
    for (const QJsonValue& entry : value->toArray()) {
        if (entry.isString() && !entry.toString().isEmpty())
            list << entry.toString();
    }
    return list;
}

} // namespace

SplitTunnelSettings SplitTunnelSettings::read(const PreferenceStore& store) {
    return {store.readBool(PrefKey::splitTunnel), texts(store.read(PrefKey::splitTunnelApps)),
            texts(store.read(PrefKey::splitTunnelRanges))};
}

bool SplitTunnelSettings::write(PreferenceStore& store) const {
    return store.writeAll({{QString(PrefKey::splitTunnel), enabled},
                           {QString(PrefKey::splitTunnelApps), QJsonArray::fromStringList(apps)},
                           {QString(PrefKey::splitTunnelRanges), QJsonArray::fromStringList(ranges)}});
}
