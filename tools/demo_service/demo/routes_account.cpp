// Sign-up, sign-in, the user record, password change, account deletion and the profile picture.

#include "demo/multipart.h"
#include "demo/secrets.h"
#include "demo/service_context.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace demo {
namespace {

// Compared with QString::size(), so it counts UTF-16 units.
constexpr int kMinPasswordLength = 8;
constexpr int kPhraseLength = 12;
// 5,242,880 bytes; a picture of exactly this size is still accepted.
constexpr qsizetype kMaxPictureBytes = 5 * 1024 * 1024;

/// Collects per-field messages into the 422 answer shape.
class FieldErrors {
public:
    // The first message added becomes the reply's top-level "message", whatever its field. Each
    // field keeps its messages in order: add("password","A") then add("password","B") gives
    // {"password":["A","B"]} with message "A".
    void add(const QString& field, const QString& text) {
        if (m_first.isEmpty())
            m_first = text;
        QJsonArray list = m_errors.value(field).toArray();
        list.append(text);
        m_errors.insert(field, list);
    }
    bool any() const { return !m_errors.isEmpty(); }
    HttpReply reply() const { return HttpReply::error(422, m_first, m_errors); }

private:
    QJsonObject m_errors;
    QString m_first;
};

// A password that is too short reports only its length. The confirmation is compared only when
// present, so a registration without one passes, while changePassword requires the field
// separately.
void checkNewPassword(const QJsonObject& body, FieldErrors& errors) {
    const QString password = textField(body, "password");
    if (password.size() < kMinPasswordLength)
        errors.add("password", QStringLiteral("The password must be at least %1 characters.").arg(kMinPasswordLength));
    else if (body.contains("password_confirmation") && textField(body, "password_confirmation") != password)
        errors.add("password", QStringLiteral("The password confirmation does not match."));
}

// Compares the leading bytes with each table entry in order and takes the first match. Anything
// else becomes "application/octet-stream" with extension "bin", so an upload is never refused for
// its type. *extension is written on every path, so the caller can use it directly.
QByteArray sniffImageType(const QByteArray& bytes, QString* extension) {
    struct Kind {
        QByteArray magic;
        const char* type;
        const char* ext;
    };
    static const Kind kinds[] = {{"\x89PNG", "image/png", "png"},
                                 {"\xFF\xD8\xFF", "image/jpeg", "jpg"},
                                 {"GIF8", "image/gif", "gif"},
                                 {"RIFF", "image/webp", "webp"}};
    for (const Kind& kind : kinds) {
        if (bytes.startsWith(kind.magic)) {
            *extension = QString::fromLatin1(kind.ext);
            return kind.type;
        }
    }
    *extension = QStringLiteral("bin");
    return "application/octet-stream";
}

// All field checks run first and are collected, so one 422 lists every problem. Then comes the 409
// uniqueness check, and only after that does the function touch state. A body that is not a JSON
// object is read as empty, so each required field reports as missing.
HttpReply registration(ServiceContext& context, const HttpRequest& request) {
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString username = textField(body, "username").trimmed();
    const QString email = textField(body, "email").trimmed();
    FieldErrors errors;
    // The string must be 3 to 32 characters, all from the set: "ab" fails and "a.b" passes.
    static const QRegularExpression usernamePattern(QStringLiteral("^[A-Za-z0-9._-]{3,32}$"));
    if (!usernamePattern.match(username).hasMatch())
        errors.add("username",
                   QStringLiteral("The username must be 3 to 32 letters, digits, dots, dashes or underscores."));
    // The email is optional; one that is given must be an address.
    if (!email.isEmpty() && !email.contains(QLatin1Char('@')))
        errors.add("email", QStringLiteral("The email must be a valid email address."));
    if (textField(body, "display_name").trimmed().isEmpty())
        errors.add("display_name", QStringLiteral("The display name is required."));
    // Only a JSON string passes, and an empty one is allowed here. A number or a missing member
    // fails.
    if (!body.value("device_id").isString())
        errors.add("device_id", QStringLiteral("The device id is required."));
    checkNewPassword(body, errors);
    if (errors.any())
        return errors.reply();
    // The username and any given email are both looked up with accountByLogin. A hit on either
    // gives 409 before any id is taken.
    if (context.state.accountByLogin(username) != nullptr ||
        (!email.isEmpty() && context.state.accountByLogin(email) != nullptr))
        return HttpReply::error(409, QStringLiteral("The username or email has already been taken."));

    Account account;
    // The id is taken only after every check has passed, so refused sign-ups use up no numbers.
    account.id = context.state.nextAccountId++;
    account.username = username;
    account.email = email;
    account.displayName = textField(body, "display_name").trimmed();
    account.name = textField(body, "name");
    account.phone = textField(body, "phone");
    account.firstName = textField(body, "first_name");
    account.lastName = textField(body, "last_name");
    account.deviceId = textField(body, "device_id");
    account.passwordHash = hashSecret(textField(body, "password"));
    // The plain phrase appears only in this reply; the account keeps just its hash.
    const QString phrase = newPhrase(kPhraseLength);
    account.phraseHash = hashSecret(phrase);
    // One now() reading sets both timestamps, so they start out equal.
    account.createdAt = account.updatedAt = context.now();
    context.state.accounts.insert(account.id, account);
    // Registration also signs the user in: the reply carries a fresh token, as login's does.
    const QString token = context.state.issueToken(account.id);
    return HttpReply::success(QJsonObject{{"user", account.toUserJson()},
                                          {"access_token", token},
                                          {"token_type", "Bearer"},
                                          {"recovery_phrase", phrase}},
                              QStringLiteral("Registration successful"));
}

HttpReply login(ServiceContext& context, const HttpRequest& request) {
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    // The username is trimmed but the password is not, so spaces around a password count.
    const QString username = textField(body, "username").trimmed();
    const QString password = textField(body, "password");
    FieldErrors errors;
    if (username.isEmpty())
        errors.add("username", QStringLiteral("The username is required."));
    if (password.isEmpty())
        errors.add("password", QStringLiteral("The password is required."));
    if (errors.any())
        return errors.reply();
    Account* account = context.state.accountByLogin(username);
    // An unknown user and a wrong password get the same 401 and the same message.
    if (account == nullptr || !secretMatches(password, account->passwordHash))
        return HttpReply::error(401, QStringLiteral("Invalid username or password"));
    // device_id is optional here. When it is given and not empty, it replaces the stored one
    // before the user JSON is built.
    if (const QString device = textField(body, "device_id"); !device.isEmpty())
        account->deviceId = device;
    const QString token = context.state.issueToken(account->id);
    return HttpReply::success(
        QJsonObject{{"user", account->toUserJson()}, {"access_token", token}, {"token_type", "Bearer"}},
        QStringLiteral("Login successful"));
}

// All checks run before any return, so a wrong old password and a short new one are reported
// together. Here password_confirmation must be present, whereas checkNewPassword compares it only
// when it is there.
HttpReply changePassword(ServiceContext& context, Account& account, const HttpRequest& request) {
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    FieldErrors errors;
    if (!secretMatches(textField(body, "old_password"), account.passwordHash))
        errors.add("old_password", QStringLiteral("The current password is incorrect."));
    if (!body.contains("password_confirmation"))
        errors.add("password_confirmation", QStringLiteral("The password confirmation is required."));
    checkNewPassword(body, errors);
    if (errors.any())
        return errors.reply();
    account.passwordHash = hashSecret(textField(body, "password"));
    account.updatedAt = context.now();
    // Built by hand, so the reply has no "data" member, unlike the ones from success().
    return HttpReply::json(200, {{"status", "success"}, {"message", "Password changed successfully"}});
}

// A missing or empty PIN gives 422 and a wrong one gives 403. Only a matching duress PIN removes
// the account.
HttpReply deleteAccount(ServiceContext& context, Account& account, const HttpRequest& request) {
    const QString duressPin = textField(request.jsonObject().value_or(QJsonObject{}), "duress_pin");
    if (duressPin.isEmpty())
        return HttpReply::invalid("duress_pin", QStringLiteral("The duress PIN is required."));
    if (!secretMatches(duressPin, account.duressPinHash))
        return HttpReply::error(403, QStringLiteral("Invalid duress PIN"));
    context.state.removeAccount(account.id);
    return HttpReply::success(QJsonValue::Null, QStringLiteral("Account deleted"));
}

// Parts are applied in order, so a later field overwrites an earlier one with the same name. A bad
// picture returns 422 at once, but changes already made by earlier parts stay on the account.
HttpReply updateProfile(ServiceContext& context, Account& account, const HttpRequest& request) {
    const auto parts = parseMultipart(request.header("content-type"), request.body);
    if (!parts)
        return HttpReply::error(400, QStringLiteral("Expected a multipart/form-data body"));
    bool changed = false;
    for (const FormPart& part : *parts) {
        // A part counts as the picture when it has a filename parameter at all, even filename="".
        // Text fields need an empty fileName, which is either absent or "". A profile_image part
        // with no filename matches neither branch and is ignored.
        if (part.name == QLatin1String("profile_image") && !part.fileName.isNull()) {
            if (part.bytes.isEmpty() || part.bytes.size() > kMaxPictureBytes)
                return HttpReply::invalid("profile_image", QStringLiteral("The picture must be 1 byte to 5 MB."));
            // Records the raw part as it arrived, before its type is sniffed.
            context.lastUpload = UploadRecord{part.name, part.fileName, part.contentType, part.bytes};
            QString extension;
            const QByteArray type = sniffImageType(part.bytes, &extension);
            // Account 3 with upload counter 10 and a PNG gets "storage/profile_images/3-10.png".
            // The counter gives each upload a new path.
            const QString path = QStringLiteral("storage/profile_images/%1-%2.%3")
                                     .arg(account.id)
                                     .arg(context.state.nextUploadId++)
                                     .arg(extension);
            // Drops the old picture's bytes, so only the current path is served.
            context.state.uploads.remove(account.profileImage);
            context.state.uploads.insert(path, {type, part.bytes});
            account.profileImage = path;
            changed = true;
        } else if (part.fileName.isEmpty() &&
                   (part.name == QLatin1String("display_name") || part.name == QLatin1String("name") ||
                    part.name == QLatin1String("phone"))) {
            // Decoded as UTF-8 and stored without trimming.
            const QString value = QString::fromUtf8(part.bytes);
            (part.name == QLatin1String("display_name") ? account.displayName
             : part.name == QLatin1String("name")       ? account.name
                                                        : account.phone) = value;
            changed = true;
        }
    }
    // A form with only unknown fields gets the same 422 as a form with no picture.
    if (!changed)
        return HttpReply::invalid("profile_image", QStringLiteral("The profile image is required."));
    account.updatedAt = context.now();
    return HttpReply::success(account.toUserJson(), QStringLiteral("Profile updated"));
}

} // namespace

// Every handler captures context by reference, so context must outlive the router. withAccount
// wraps the routes that need a signed-in account; registration, login and the picture download are
// open.
void addAccountRoutes(Router& router, ServiceContext& context) {
    router.add("POST", "api/user_registration",
               [&context](const HttpRequest& request, const QStringList&) { return registration(context, request); });
    router.add("POST", "api/login",
               [&context](const HttpRequest& request, const QStringList&) { return login(context, request); });
    router.add("GET", "api/user", withAccount(context, [](Account& account, const HttpRequest&, const QStringList&) {
                   return HttpReply::success(account.toUserJson());
               }));
    router.add("POST", "api/logout",
               withAccount(context, [&context](Account&, const HttpRequest& request, const QStringList&) {
                   // Revokes the token this request carried.
                   context.state.revokeToken(request.bearerToken());
                   return HttpReply::success(QJsonValue::Null, QStringLiteral("Logged out"));
               }));
    router.add("POST", "api/user/change-password",
               withAccount(context, [&context](Account& account, const HttpRequest& request, const QStringList&) {
                   return changePassword(context, account, request);
               }));
    router.add("POST", "api/user/delete-account",
               withAccount(context, [&context](Account& account, const HttpRequest& request, const QStringList&) {
                   return deleteAccount(context, account, request);
               }));
    router.add("POST", "api/user/update",
               withAccount(context, [&context](Account& account, const HttpRequest& request, const QStringList&) {
                   return updateProfile(context, account, request);
               }));
    router.add("GET", "storage/profile_images/{}", [&context](const HttpRequest& request, const QStringList&) {
        // Looked up by the full request path, which has the same form as the keys updateProfile
        // stores. A replaced picture's old path therefore gives 404.
        const auto file = context.state.uploads.constFind(request.path);
        if (file == context.state.uploads.constEnd())
            return HttpReply::notFound();
        return HttpReply::bytes(file->contentType, file->bytes);
    });
}

} // namespace demo
