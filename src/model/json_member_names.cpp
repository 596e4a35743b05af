/*
 * Stores each name twice: as a Latin-1 view for error messages and as a CBOR value, so that
 * QCborMap keys can be compared without building a QString.
 */
#include "model/json_member_names.h"

namespace JsonFields {

MemberNames::MemberNames(std::initializer_list<QLatin1StringView> names) : m_latin1(names) {
    m_names.reserve(names.size());
    for (QLatin1StringView name : names)
        m_names.emplace_back(name);
}

int MemberNames::indexOf(const QCborValue& key, int from) const {
    const int count = int(m_names.size());
    for (int index = from; index < count; ++index) {
        if (key == m_names[std::size_t(index)])
            return index;
    }
    // The second pass covers the names before `from`, so keys that arrive out of order are still
    // found.
    for (int index = 0; index < from && index < count; ++index) {
        if (key == m_names[std::size_t(index)])
            return index;
    }
    return -1;
}

} // namespace JsonFields
