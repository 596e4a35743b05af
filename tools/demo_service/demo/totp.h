#pragma once
// RFC 6238 time-based one-time codes (HMAC-SHA1, 30 s steps, 6 digits) and the RFC 4648 base32 form that
// authenticator apps read secrets in.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace demo::totp {

constexpr qint64 kStepSeconds = 30;

QString base32Encode(const QByteArray& bytes);
/// Accepts upper or lower case, ignores blanks and "=" padding; none on any other character.
std::optional<QByteArray> base32Decode(const QString& text);

/// The code for counter value `counter` (RFC 4226), `digits` long with leading zeros.
QString hotp(const QByteArray& key, quint64 counter, int digits = 6);
/// The code of the 30 s step holding `time`.
QString codeAt(const QByteArray& key, const QDateTime& time, int digits = 6);
/// The step (of the one holding `time`, the one before and the one after) whose code `code` is; none otherwise.
std::optional<qint64> matchingStep(const QByteArray& key, const QString& code, const QDateTime& time);

} // namespace demo::totp
