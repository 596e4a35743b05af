#pragma once
// Secrets of the demo accounts: passwords, PINs and recovery phrases are kept only as salted PBKDF2-SHA256
// hashes; tokens and phrases come from the system's random source.

#include <QByteArray>
#include <QString>

namespace demo {

/// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>" for `secret`, with a fresh random salt.
QString hashSecret(const QString& secret);
/// True when `secret` hashes to `stored` (compared in constant time). An empty or malformed `stored` never matches.
bool secretMatches(const QString& secret, const QString& stored);

QByteArray randomBytes(int count);
/// 64 hex characters.
QString newToken();
/// `length` characters from an alphabet without look-alikes (no 0/O, 1/I/L).
QString newPhrase(int length);

} // namespace demo
