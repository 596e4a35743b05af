#include "model/country.h"

#include "model/json_fields.h"
#include "model/json_member_names.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

namespace {

// The members read, in QJsonObject's key order (see JsonFields::MemberNames).
enum class Member { CreatedAt, Icon, Id, Name, Status, UpdatedAt };

const JsonFields::MemberNames& memberNames() {
    static const JsonFields::MemberNames names{
        "created_at"_L1, "icon"_L1, "id"_L1, "name"_L1, "status"_L1, "updated_at"_L1,
    };
    return names;
}

} // namespace

// The catalogue's plain reader (plain_server_list.cpp) reads the same members the same way: keep the two alike.
std::optional<Country> Country::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    // Built where it is returned: a catalogue makes a thousand of these.
    std::optional<Country> country(std::in_place);
    const JsonFields::MemberNames& names = memberNames();
    JsonFields::forEachKnownMember(json, names, [&](int index, const QJsonValueConstRef& value) {
        const QLatin1StringView key = names.name(index);
        switch (Member(index)) {
        case Member::CreatedAt:
            country->createdAt = read.date(key, value);
            break;
        case Member::Icon:
            country->icon = read.text(key, value);
            break;
        case Member::Id:
            country->id = read.integer(key, value);
            break;
        case Member::Name:
            country->name = read.text(key, value);
            break;
        case Member::Status:
            country->status = read.integer(key, value);
            break;
        case Member::UpdatedAt:
            country->updatedAt = read.date(key, value);
            break;
        }
    });
    read.settle(country, error);
    return country;
}

OrderedJson Country::toJson() const {
    OrderedJson json;
    json.add(u"id"_s, orNull(id))
        .add(u"name"_s, orNull(name))
        .add(u"icon"_s, orNull(icon))
        .add(u"status"_s, orNull(status))
        .add(u"created_at"_s, orNull(createdAt))
        .add(u"updated_at"_s, orNull(updatedAt));
    return json;
}
