/*
 * Converts an Account to and from JSON in two shapes. toUserJson is the public record the API
 * answers: empty optional text becomes null, hashes and secrets stay out, and only yes/no flags
 * report whether a PIN, duress PIN or 2FA exists. toStateJson writes every field as is for the
 * state file, and fromStateJson reads that shape back, falling back to the struct defaults for
 * missing keys. Times go through isoTime on the way out and are parsed with the same ISO format on
 * the way in.
 */
#include "demo/account.h"

namespace demo {
namespace {

// An empty string becomes JSON null, so API clients see null rather than "" for a field that was
// never filled in.
QJsonValue optionalText(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

// A default-constructed QDateTime is invalid, so an account that never had its time set answers
// null. Valid times are converted to UTC first, so the text ends in "Z" whatever zone the value
// was stored in.
QJsonValue isoTime(const QDateTime& time) {
    if (!time.isValid())
        return QJsonValue::Null;
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// is_verified and status are always 1. has_2fa looks only at totpSecret, so an account with only a
// pending setup still reports false.
QJsonObject Account::toUserJson() const {
    return {
        {"id", id},
        {"username", username},
        {"name", optionalText(name)},
        {"display_name", optionalText(displayName)},
        {"email", optionalText(email)},
        {"phone", optionalText(phone)},
        {"is_verified", 1},
        {"login_mode", loginMode},
        {"device_id", optionalText(deviceId)},
        {"profile_image", optionalText(profileImage)},
        {"status", 1},
        {"created_at", isoTime(createdAt)},
        {"updated_at", isoTime(updatedAt)},
        {"has_pin", !pinHash.isEmpty()},
        {"has_duress_pin", !duressPinHash.isEmpty()},
        {"is_pin_enabled", pinEnabled},
        {"is_duress_pin_enabled", duressPinEnabled},
        {"has_2fa", hasTwoFactor()},
        {"is_2fa_enabled", twoFactorEnabled},
    };
}

// Unlike toUserJson, empty text stays "" here, so fromStateJson restores the same strings.
QJsonObject Account::toStateJson() const {
    return {
        {"id", id},
        {"username", username},
        {"email", email},
        {"name", name},
        {"display_name", displayName},
        {"phone", phone},
        {"first_name", firstName},
        {"last_name", lastName},
        {"device_id", deviceId},
        {"login_mode", loginMode},
        {"password_hash", passwordHash},
        {"pin_hash", pinHash},
        {"duress_pin_hash", duressPinHash},
        {"phrase_hash", phraseHash},
        {"pin_enabled", pinEnabled},
        {"duress_pin_enabled", duressPinEnabled},
        {"totp_secret", totpSecret},
        {"pending_totp_secret", pendingTotpSecret},
        {"last_totp_step", lastTotpStep},
        {"two_factor_enabled", twoFactorEnabled},
        {"profile_image", profileImage},
        {"created_at", isoTime(createdAt)},
        {"updated_at", isoTime(updatedAt)},
    };
}

Account Account::fromStateJson(const QJsonObject& o) {
    Account a;
    // A missing or non-numeric id reads as 0.
    a.id = o.value("id").toInt();
    a.username = o.value("username").toString();
    a.email = o.value("email").toString();
    a.name = o.value("name").toString();
    a.displayName = o.value("display_name").toString();
    a.phone = o.value("phone").toString();
    a.firstName = o.value("first_name").toString();
    a.lastName = o.value("last_name").toString();
    a.deviceId = o.value("device_id").toString();
    // A missing login_mode falls back to "standard", which matches the struct default.
    a.loginMode = o.value("login_mode").toString(QStringLiteral("standard"));
    a.passwordHash = o.value("password_hash").toString();
    a.pinHash = o.value("pin_hash").toString();
    a.duressPinHash = o.value("duress_pin_hash").toString();
    a.phraseHash = o.value("phrase_hash").toString();
    a.pinEnabled = o.value("pin_enabled").toBool();
    a.duressPinEnabled = o.value("duress_pin_enabled").toBool();
    a.totpSecret = o.value("totp_secret").toString();
    a.pendingTotpSecret = o.value("pending_totp_secret").toString();
    // A missing step gives -1, the same "no code accepted yet" value as the struct default, so any
    // first valid code is taken.
    a.lastTotpStep = o.value("last_totp_step").toInteger(-1);
    a.twoFactorEnabled = o.value("two_factor_enabled").toBool();
    a.profileImage = o.value("profile_image").toString();
    // A missing or null time reads as empty text, which parses to an invalid QDateTime; isoTime
    // then writes it as null again.
    a.createdAt = QDateTime::fromString(o.value("created_at").toString(), Qt::ISODateWithMs);
    a.updatedAt = QDateTime::fromString(o.value("updated_at").toString(), Qt::ISODateWithMs);
    return a;
}

} // namespace demo
