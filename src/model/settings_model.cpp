/*
 * Converts the "api/app-settings" answer between JSON and SettingsModel. Each fromJson reads every
 * field through one JsonFields::Reader and hands the filled record to finish, which yields it, or
 * nothing with error set. toJson writes the same keys in the same order, with absent values as
 * null. settingsModelFromJson parses the text first and reads the model only from a JSON object.
 */
#include "model/settings_model.h"

#include "model/json_fields.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

std::optional<SettingsData> SettingsData::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    SettingsData data;
    data.id = read.integer("id"_L1);
    data.loginSystemType = read.text("login_system_type"_L1);
    // The four addresses use any, so whatever value arrives is kept and no type makes the record
    // fail; toJson writes them back as they came, without orNull.
    data.faqUrl = read.any("faq_url"_L1);
    data.contactUsUrl = read.any("contact_us_url"_L1);
    data.privacyPolicyUrl = read.any("privacy_policy_url"_L1);
    data.termsAndConditionsUrl = read.any("terms_and_conditions_url"_L1);
    data.createdAt = read.date("created_at"_L1);
    data.updatedAt = read.date("updated_at"_L1);
    return read.finish(std::move(data), error);
}

OrderedJson SettingsData::toJson() const {
    OrderedJson json;
    json.add(u"id"_s, orNull(id))
        .add(u"login_system_type"_s, orNull(loginSystemType))
        .add(u"faq_url"_s, faqUrl)
        .add(u"contact_us_url"_s, contactUsUrl)
        .add(u"privacy_policy_url"_s, privacyPolicyUrl)
        .add(u"terms_and_conditions_url"_s, termsAndConditionsUrl)
        .add(u"created_at"_s, orNull(createdAt))
        .add(u"updated_at"_s, orNull(updatedAt));
    return json;
}

std::optional<SettingsModel> SettingsModel::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    SettingsModel model;
    model.status = read.text("status"_L1);
    model.message = read.text("message"_L1);
    model.data = read.object<SettingsData>("data"_L1);
    return read.finish(std::move(model), error);
}

OrderedJson SettingsModel::toJson() const {
    OrderedJson json;
    json.add(u"status"_s, orNull(status)).add(u"message"_s, orNull(message));
    JsonFields::addObject(json, u"data"_s, data);
    return json;
}

std::optional<SettingsModel> settingsModelFromJson(const QString& text, QString* error) {
    const auto object = JsonFields::parseObject(text, error);
    // When parsing fails, nothing is returned at once and fromJson is never reached, so only
    // parseObject has had the chance to fill error.
    return object ? SettingsModel::fromJson(*object, error) : std::nullopt;
}
