// The app PIN and duress PIN, two-factor codes and the recovery phrase reset.

#include "demo/secrets.h"
#include "demo/service_context.h"
#include "demo/totp.h"

#include <QRegularExpression>
#include <QUrl>

namespace demo {
namespace {

// 20 random bytes make a 32-character base32 secret, since each 5 bits become one character (160 /
// 5 = 32).
constexpr int kTotpSecretBytes = 20;
// verifyPhrase sets a grant's expiry to now plus 15 * 60 = 900 seconds.
constexpr int kResetTokenMinutes = 15;
// Number of wrong two-factor codes one reset grant survives; resetWithPhrase erases the grant when
// the count reaches it.
constexpr int kWrongCodesPerGrant = 5;
// Used twice in the otpauth URL: as the label prefix and as the issuer parameter.
const QString kIssuer = QStringLiteral("KorvaneVPN");

QJsonObject bodyOf(const HttpRequest& request) {
    // When the request gives no JSON object, an empty one stands in, so every textField read below
    // yields empty text instead of failing.
    return request.jsonObject().value_or(QJsonObject{});
}

bool isPinShaped(const QString& pin) {
    // Anchored, so the whole text must be 4 to 8 digits: "0000" passes, while "123" and "12a4"
    // fail.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{4,8}$"));
    return pattern.match(pin).hasMatch();
}

HttpReply badPin(const QString& field) {
    return HttpReply::invalid(field, QStringLiteral("The PIN must be 4 to 8 digits."));
}

// Sets or overwrites the app PIN without asking for the old one; only changePin demands the
// current PIN.
HttpReply setPin(ServiceContext& context, Account& account, const HttpRequest& request) {
    const QString pin = textField(bodyOf(request), "pin");
    if (!isPinShaped(pin))
        return badPin("pin");
    // Refusing a clash keeps the two PINs distinguishable in verifyPin. With no duress PIN set,
    // the empty hash never matches.
    if (secretMatches(pin, account.duressPinHash))
        return HttpReply::invalid("pin", QStringLiteral("The PIN must differ from the duress PIN."));
    // A fresh salt is drawn on each call, so hashing the same PIN twice stores different strings.
    account.pinHash = hashSecret(pin);
    account.pinEnabled = true;
    account.updatedAt = context.now();
    return HttpReply::success(QJsonValue::Null, QStringLiteral("PIN set"));
}

HttpReply setDuressPin(ServiceContext& context, Account& account, const HttpRequest& request) {
    const QString pin = textField(bodyOf(request), "duress_pin");
    if (!isPinShaped(pin))
        return badPin("duress_pin");
    // A duress PIN cannot exist without an app PIN, because verifyPin answers 404 while pinHash is
    // empty.
    if (account.pinHash.isEmpty())
        return HttpReply::invalid("duress_pin", QStringLiteral("Set the app PIN first."));
    if (secretMatches(pin, account.pinHash))
        return HttpReply::invalid("duress_pin", QStringLiteral("The duress PIN must differ from the app PIN."));
    account.duressPinHash = hashSecret(pin);
    account.duressPinEnabled = true;
    account.updatedAt = context.now();
    return HttpReply::success(QJsonValue::Null, QStringLiteral("Duress PIN set"));
}

HttpReply verifyPin(Account& account, const HttpRequest& request) {
    const QString pin = textField(bodyOf(request), "pin");
    if (account.pinHash.isEmpty())
        return HttpReply::error(404, QStringLiteral("No PIN is set"));
    // The duress PIN is tested first, as the client does with its local copies.
    if (secretMatches(pin, account.duressPinHash))
        return HttpReply::success(QJsonObject{{"verified", true}, {"is_duress", true}});
    if (secretMatches(pin, account.pinHash))
        return HttpReply::success(QJsonObject{{"verified", true}, {"is_duress", false}});
    // A wrong PIN gets a plain 401; is_duress appears only in the success body.
    return HttpReply::error(401, QStringLiteral("Incorrect PIN"));
}

HttpReply changePin(ServiceContext& context, Account& account, const HttpRequest& request) {
    const QJsonObject body = bodyOf(request);
    // With no PIN set, pinHash is empty and never matches, so this answers 401 instead of setting
    // a first PIN.
    if (!secretMatches(textField(body, "old_pin"), account.pinHash))
        return HttpReply::error(401, QStringLiteral("Incorrect PIN"));
    const QString newPin = textField(body, "new_pin");
    if (!isPinShaped(newPin))
        return badPin("new_pin");
    // The new PIN may equal the old one; only a clash with the duress PIN is refused.
    if (secretMatches(newPin, account.duressPinHash))
        return HttpReply::invalid("new_pin", QStringLiteral("The PIN must differ from the duress PIN."));
    account.pinHash = hashSecret(newPin);
    account.updatedAt = context.now();
    return HttpReply::success(QJsonValue::Null, QStringLiteral("PIN changed"));
}

/// Takes `code` when it is a code of `base32Secret` now and newer than the last code the account used
/// (RFC 6238 section 5.2: a code is accepted once).
bool takeCode(ServiceContext& context, Account& account, const QString& base32Secret, const QString& code) {
    // A secret that is not base32, or that decodes to no bytes, yields no step and so no match.
    const auto key = totp::base32Decode(base32Secret);
    const std::optional<qint64> step =
        key && !key->isEmpty() ? totp::matchingStep(*key, code, context.now()) : std::nullopt;
    // lastTotpStep is a single value per account. Once a code of step 100 is taken, that code and
    // any code of step 99 are refused, even though matchingStep still finds them.
    if (!step || *step <= account.lastTotpStep)
        return false;
    account.lastTotpStep = *step;
    return true;
}

HttpReply setupTwoFactor(ServiceContext& context, Account& account, const HttpRequest& request) {
    // A verified secret is replaced only by someone who can show a current code of it, not by a token alone.
    if (account.hasTwoFactor() && !takeCode(context, account, account.totpSecret, textField(bodyOf(request), "code")))
        return HttpReply::invalid("code", QStringLiteral("A current two-factor code is required to replace it."));
    // Only the pending secret changes here. totpSecret and twoFactorEnabled stay as they were
    // until verifyTwoFactor sees a code of the new secret, and a second setup call discards the
    // earlier pending secret.
    account.pendingTotpSecret = totp::base32Encode(randomBytes(kTotpSecretBytes));
    // The email labels the authenticator entry; the username is used only when the email is empty.
    const QString accountName = account.email.isEmpty() ? account.username : account.email;
    // The account name is percent-encoded so that '@' or spaces cannot break the URL path; the
    // base32 secret needs no encoding.
    const QString url =
        QStringLiteral("otpauth://totp/%1:%2?secret=%3&issuer=%1&algorithm=SHA1&digits=6&period=30")
            .arg(kIssuer, QString::fromUtf8(QUrl::toPercentEncoding(accountName)), account.pendingTotpSecret);
    return HttpReply::success(
        QJsonObject{{"secret", account.pendingTotpSecret}, {"otpauth_url", url}, {"account_name", accountName}});
}

HttpReply verifyTwoFactor(ServiceContext& context, Account& account, const HttpRequest& request) {
    // The pending secret is checked first. With none pending, a code of the live secret confirms
    // it again and turns two-factor back on.
    const QString secret = account.pendingTotpSecret.isEmpty() ? account.totpSecret : account.pendingTotpSecret;
    if (secret.isEmpty())
        return HttpReply::invalid("code", QStringLiteral("Set up two-factor authentication first."));
    // On failure the pending secret stays in place, so the user can try another code.
    if (!takeCode(context, account, secret, textField(bodyOf(request), "code")))
        return HttpReply::invalid("code", QStringLiteral("The code is not valid."));
    // The pending slot is emptied, so the next verify checks the live secret.
    account.totpSecret = secret;
    account.pendingTotpSecret.clear();
    account.twoFactorEnabled = true;
    account.updatedAt = context.now();
    return HttpReply::success(QJsonValue::Null, QStringLiteral("Two-factor authentication enabled"));
}

HttpReply toggleTwoFactor(ServiceContext& context, Account& account, const HttpRequest& request) {
    const QJsonValue enabled = bodyOf(request).value("enabled");
    // Only a JSON boolean is accepted; the text "true" or the number 1 is refused.
    if (!enabled.isBool())
        return HttpReply::invalid("enabled", QStringLiteral("The enabled field must be true or false."));
    // Refused in both directions when hasTwoFactor() is false. No code is asked for either way.
    if (!account.hasTwoFactor())
        return HttpReply::invalid("enabled", QStringLiteral("Two-factor authentication is not set up."));
    account.twoFactorEnabled = enabled.toBool();
    account.updatedAt = context.now();
    return HttpReply::success(QJsonValue::Null, QStringLiteral("Two-factor setting saved"));
}

HttpReply verifyPhrase(ServiceContext& context, const HttpRequest& request) {
    const QJsonObject body = bodyOf(request);
    // This route takes no bearer token; the username and the phrase are the only proof.
    const Account* account = context.state.accountByLogin(textField(body, "username").trimmed());
    // The phrase is upper-cased, so one typed in lower case compares as its capital form. An empty
    // phrase is refused before any hashing.
    const QString phrase = textField(body, "recovery_phrase").trimmed().toUpper();
    // Unknown names and wrong phrases get the same answer, so the call cannot probe for accounts.
    if (account == nullptr || phrase.isEmpty() || !secretMatches(phrase, account->phraseHash))
        return HttpReply::invalid("recovery_phrase", QStringLiteral("Invalid recovery phrase"));
    // The caller gets the raw token, but the grant map is keyed by its tokenDigest, so
    // resetWithPhrase digests the presented token the same way to find the grant.
    const QString resetToken = newToken();
    context.state.resetGrants.insert(tokenDigest(resetToken),
                                     {account->id, context.now().addSecs(kResetTokenMinutes * 60)});
    // requires_2fa uses the same test that resetWithPhrase applies, so the client knows whether to
    // ask for a code.
    return HttpReply::success(QJsonObject{{"reset_token", resetToken},
                                          {"requires_2fa", account->hasTwoFactor() && account->twoFactorEnabled}});
}

HttpReply resetWithPhrase(ServiceContext& context, const HttpRequest& request) {
    const QJsonObject body = bodyOf(request);
    Account* account = context.state.accountByLogin(textField(body, "username").trimmed());
    // A missing reset_token reads as empty text, which is digested and looked up like any other
    // token.
    const QString grantKey = tokenDigest(textField(body, "reset_token"));
    const auto grant = context.state.resetGrants.find(grantKey);
    // The grant must belong to the named account, so a token issued for one user does not reset
    // another user's password. A grant whose expiresAt equals now is still accepted.
    if (account == nullptr || grant == context.state.resetGrants.end() || grant->accountId != account->id ||
        grant->expiresAt < context.now())
        return HttpReply::invalid("reset_token", QStringLiteral("The reset token is invalid or has expired."));
    const QString password = textField(body, "password");
    // size() counts UTF-16 code units: "12345678" passes and "1234567" fails.
    if (password.size() < 8)
        return HttpReply::invalid("password", QStringLiteral("The password must be at least 8 characters."));
    if (textField(body, "password_confirmation") != password)
        return HttpReply::invalid("password", QStringLiteral("The password confirmation does not match."));
    // Checked last: a code is used up once taken, so a mistyped password does not cost one.
    if (account->hasTwoFactor() && account->twoFactorEnabled) {
        const QString code = textField(body, "totp_code");
        if (code.isEmpty())
            return HttpReply::invalid("totp_code", QStringLiteral("The two-factor code is required."));
        if (!takeCode(context, *account, account->totpSecret, code)) {
            // The fifth wrong code on one grant erases it, and later attempts with that token get
            // the invalid-token reply. The iterator is not used after the erase.
            if (++grant->wrongCodes >= kWrongCodesPerGrant)
                context.state.resetGrants.erase(grant);
            return HttpReply::invalid("totp_code", QStringLiteral("The two-factor code is not valid."));
        }
    }
    // Only the password hash changes; the PINs, the recovery phrase and the two-factor settings
    // are left as they were.
    account->passwordHash = hashSecret(password);
    account->updatedAt = context.now();
    // A reset ends every session of the account, and the grant with it.
    context.state.revokeAllTokens(account->id);
    return HttpReply::success(QJsonValue::Null, QStringLiteral("Password reset"));
}

/// Adapts a member-style handler that needs the context to the router's form.
template <typename Fn> Router::Handler authed(ServiceContext& context, Fn fn) {
    // The context is captured by reference, so it must outlive the router's handlers. fn is copied
    // into the closure, and the route captures are dropped.
    return withAccount(context, [&context, fn](Account& account, const HttpRequest& request, const QStringList&) {
        return fn(context, account, request);
    });
}

} // namespace

// Every route is POST. The PIN and two-factor routes go through withAccount and need a live bearer
// token, while the two password routes take none.
void addSecurityRoutes(Router& router, ServiceContext& context) {
    router.add("POST", "api/user/pin/set", authed(context, setPin));
    router.add("POST", "api/user/pin/set-duress", authed(context, setDuressPin));
    router.add("POST", "api/user/pin/change", authed(context, changePin));
    router.add("POST", "api/user/pin/verify",
               authed(context, [](ServiceContext&, Account& account, const HttpRequest& request) {
                   return verifyPin(account, request);
               }));
    router.add("POST", "api/user/2fa/setup", authed(context, setupTwoFactor));
    router.add("POST", "api/user/2fa/verify", authed(context, verifyTwoFactor));
    router.add("POST", "api/user/2fa/toggle", authed(context, toggleTwoFactor));
    router.add("POST", "api/password/verify-phrase",
               [&context](const HttpRequest& request, const QStringList&) { return verifyPhrase(context, request); });
    router.add("POST", "api/password/reset-with-phrase", [&context](const HttpRequest& request, const QStringList&) {
        return resetWithPhrase(context, request);
    });
}

} // namespace demo
