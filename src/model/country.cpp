#include "model/country.h"

#include "model/json_fields.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

std::optional<Country> Country::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    Country country;
    // Read once per server of the catalogue: one pass (see JsonFields::forEachMember).
    JsonFields::forEachMember(json, [&](const QString& key, const QJsonValue& value) {
        if (key == "id"_L1)
            country.id = read.integer("id"_L1, value);
        else if (key == "name"_L1)
            country.name = read.text("name"_L1, value);
        else if (key == "icon"_L1)
            country.icon = read.text("icon"_L1, value);
        else if (key == "status"_L1)
            country.status = read.integer("status"_L1, value);
        else if (key == "created_at"_L1)
            country.createdAt = read.date("created_at"_L1, value);
        else if (key == "updated_at"_L1)
            country.updatedAt = read.date("updated_at"_L1, value);
    });
    return read.finish(std::move(country), error);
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
