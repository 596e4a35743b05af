/*
 * Converts a User record to and from JSON. fromJson reads each field through one
 * JsonFields::Reader and picks the reader call by the field's kind: integer, text, date, flag, or
 * any for the image, which is kept whatever its type. finish then yields the user, or nothing with
 * error naming the bad field. toJson writes the same keys in the same order with absent values as
 * null, so fromJson can read its text back.
 */
#include "model/user.h"

#include "model/json_fields.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

std::optional<User> User::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    User user;
    user.id = read.integer("id"_L1);
    user.name = read.text("name"_L1);
    user.displayName = read.text("display_name"_L1);
    user.email = read.text("email"_L1);
    user.phone = read.text("phone"_L1);
    // is_verified goes through integer, not flag, and toJson writes it back as a number.
    user.isVerified = read.integer("is_verified"_L1);
    user.loginMode = read.text("login_mode"_L1);
    user.deviceId = read.text("device_id"_L1);
    user.profileImage = read.any("profile_image"_L1);
    user.status = read.integer("status"_L1);
    user.createdAt = read.date("created_at"_L1);
    user.updatedAt = read.date("updated_at"_L1);
    user.hasPin = read.flag("has_pin"_L1);
    user.hasDuressPin = read.flag("has_duress_pin"_L1);
    user.isPinEnabled = read.flag("is_pin_enabled"_L1);
    user.isDuressPinEnabled = read.flag("is_duress_pin_enabled"_L1);
    user.has2fa = read.flag("has_2fa"_L1);
    user.is2faEnabled = read.flag("is_2fa_enabled"_L1);
    return read.finish(std::move(user), error);
}

OrderedJson User::toJson() const {
    OrderedJson json;
    json.add(u"id"_s, orNull(id))
        .add(u"name"_s, orNull(name))
        .add(u"display_name"_s, orNull(displayName))
        .add(u"email"_s, orNull(email))
        .add(u"phone"_s, orNull(phone))
        .add(u"is_verified"_s, orNull(isVerified))
        .add(u"login_mode"_s, orNull(loginMode))
        .add(u"device_id"_s, orNull(deviceId))
        .add(u"profile_image"_s, profileImage)
        .add(u"status"_s, orNull(status))
        .add(u"created_at"_s, orNull(createdAt))
        .add(u"updated_at"_s, orNull(updatedAt))
        .add(u"has_pin"_s, orNull(hasPin))
        .add(u"has_duress_pin"_s, orNull(hasDuressPin))
        .add(u"is_pin_enabled"_s, orNull(isPinEnabled))
        .add(u"is_duress_pin_enabled"_s, orNull(isDuressPinEnabled))
        .add(u"has_2fa"_s, orNull(has2fa))
        .add(u"is_2fa_enabled"_s, orNull(is2faEnabled));
    return json;
}

// Forwards unchanged to JsonFields::toBool, so both give the same answer for every value.
std::optional<bool> User::_toBool(const QJsonValue& value) {
    return JsonFields::toBool(value);
}
