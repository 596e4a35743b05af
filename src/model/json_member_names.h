#pragma once
// Reading a model's members in one pass without turning each key into a QString. Models read by the thousand (the
// catalogue's servers and their countries) otherwise spend a quarter of their time making, comparing and freeing
// key texts.

#include <QCborMap>
#include <QCborValue>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>

#include <initializer_list>
#include <vector>

namespace JsonFields {

/// The keys a model reads. Listed in the order QJsonObject keeps its keys (sorted), a usual object matches each
/// member at the first try; keys in any other order are still found.
class MemberNames {
public:
    MemberNames(std::initializer_list<QLatin1StringView> names);

    /// The position of `key` among the names, tried from `from` on first; -1 when it is none of them.
    int indexOf(const QCborValue& key, int from) const;
    QLatin1StringView name(int index) const { return m_latin1[std::size_t(index)]; }

private:
    std::vector<QCborValue> m_names;
    std::vector<QLatin1StringView> m_latin1;
};

/// Calls `read(index, value)` for each member of `object` whose key is among `names`, in the object's order;
/// `index` is the key's position in `names`.
template <typename Read> void forEachKnownMember(const QJsonObject& object, const MemberNames& names, Read read) {
    // The map shares the object's data (no copy); its keys compare as stored, without a QString each.
    const QCborMap keys = QCborMap::fromJsonObject(object);
    auto member = object.constBegin();
    int from = 0;
    for (auto key = keys.constBegin(), end = keys.constEnd(); key != end; ++key, ++member) {
        const int index = names.indexOf(key.key(), from);
        if (index < 0)
            continue;
        read(index, *member);
        from = index + 1;
    }
}

} // namespace JsonFields
