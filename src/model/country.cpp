#include "model/country.h"

#include "model/json_fields.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

std::optional<Country> Country::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    Country country;
    country.id = read.integer("id"_L1);
    country.name = read.text("name"_L1);
    country.icon = read.text("icon"_L1);
    country.status = read.integer("status"_L1);
    country.createdAt = read.date("created_at"_L1);
    country.updatedAt = read.date("updated_at"_L1);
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
