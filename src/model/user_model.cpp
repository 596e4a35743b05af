/*
 * Converts the "api/user" answer: status and message as text, and data as a nested User through
 * the reader's and JsonFields' object helpers. userModelFromJson parses the text first and returns
 * nothing on any failure.
 */
#include "model/user_model.h"

#include "model/json_fields.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

std::optional<UserModel> UserModel::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    UserModel model;
    model.status = read.text("status"_L1);
    model.message = read.text("message"_L1);
    model.data = read.object<User>("data"_L1);
    return read.finish(std::move(model), error);
}

OrderedJson UserModel::toJson() const {
    OrderedJson json;
    json.add(u"status"_s, orNull(status)).add(u"message"_s, orNull(message));
    JsonFields::addObject(json, u"data"_s, data);
    return json;
}

std::optional<UserModel> userModelFromJson(const QString& text, QString* error) {
    const auto object = JsonFields::parseObject(text, error);
    return object ? UserModel::fromJson(*object, error) : std::nullopt;
}
