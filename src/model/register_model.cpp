/*
 * Reads the sign-in and registration answer in two levels: RegisterModel holds status, message and
 * an optional RegisterData, and RegisterData holds the User and the token fields. Each level is
 * read with its own Reader and ends with its own finish. toJson mirrors this shape, writing the
 * nested objects through addObject.
 */
#include "model/register_model.h"

#include "model/json_fields.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

std::optional<RegisterData> RegisterData::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    RegisterData data;
    data.user = read.object<User>("user"_L1);
    data.accessToken = read.text("access_token"_L1);
    data.tokenType = read.text("token_type"_L1);
    data.recoveryPhrase = read.text("recovery_phrase"_L1);
    return read.finish(std::move(data), error);
}

OrderedJson RegisterData::toJson() const {
    OrderedJson json;
    // user goes first, as in fromJson, ahead of the flat token fields.
    JsonFields::addObject(json, u"user"_s, user);
    json.add(u"access_token"_s, orNull(accessToken))
        .add(u"token_type"_s, orNull(tokenType))
        .add(u"recovery_phrase"_s, orNull(recoveryPhrase));
    return json;
}

std::optional<RegisterModel> RegisterModel::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    RegisterModel model;
    model.status = read.text("status"_L1);
    model.message = read.text("message"_L1);
    // The token and recovery phrase are reachable only through data, so a caller must check data
    // before reading them.
    model.data = read.object<RegisterData>("data"_L1);
    return read.finish(std::move(model), error);
}

OrderedJson RegisterModel::toJson() const {
    OrderedJson json;
    json.add(u"status"_s, orNull(status)).add(u"message"_s, orNull(message));
    JsonFields::addObject(json, u"data"_s, data);
    return json;
}

std::optional<RegisterModel> registerModelFromJson(const QString& text, QString* error) {
    const auto object = JsonFields::parseObject(text, error);
    return object ? RegisterModel::fromJson(*object, error) : std::nullopt;
}
