#pragma once
// The PIN hash forms every OS can read: PBKDF2-HMAC-SHA256 ("pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and
// hash in base64) and the unsalted SHA-256 hex of older versions.

#include <QByteArray>
#include <QString>

namespace PinHashForms {
inline constexpr QLatin1StringView pbkdf2Prefix{"pbkdf2-sha256$"};

/// Empty when `iterations` is not positive.
QString pbkdf2(const QString& pin, int iterations, const QByteArray& salt);
bool isPbkdf2(const QString& stored);
/// The iteration count of a well-formed PBKDF2 value; 0 otherwise.
int pbkdf2Iterations(const QString& stored);
/// False for anything that is not a well-formed PBKDF2 value.
bool verifyPbkdf2(const QString& pin, const QString& stored);

bool isLegacySha256(const QString& stored);
bool verifyLegacySha256(const QString& pin, const QString& stored);

/// Comparison whose time does not depend on where the values differ.
bool equalInConstantTime(const QByteArray& left, const QByteArray& right);
} // namespace PinHashForms
