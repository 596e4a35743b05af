/*
 * Reads and writes Response1Model, the two-field status and message answer, with the same Reader
 * and finish steps as the other models. response1ModelFromJson first requires the text to parse as
 * a JSON object.
 */
#include "model/response_model.h"

#include "model/json_fields.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

std::optional<Response1Model> Response1Model::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    Response1Model model;
    model.status = read.text("status"_L1);
    model.message = read.text("message"_L1);
    return read.finish(std::move(model), error);
}

OrderedJson Response1Model::toJson() const {
    OrderedJson json;
    json.add(u"status"_s, orNull(status)).add(u"message"_s, orNull(message));
    return json;
}

std::optional<Response1Model> response1ModelFromJson(const QString& text, QString* error) {
    const auto object = JsonFields::parseObject(text, error);
    return object ? Response1Model::fromJson(*object, error) : std::nullopt;
}
