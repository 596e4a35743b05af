/*
 * Builds and checks the two stored PIN forms. Every PBKDF2 reader goes through pbkdf2Parts, so a
 * value is either fully valid (positive count within the limit, non-empty salt, 32-byte hash) or
 * treated as not PBKDF2 at all. Both verifiers compare through equalInConstantTime.
 */
#include "platform/common/pin_hash_forms.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {
// The derived key length in bytes: the size of the SHA-256 output, and the length a stored hash
// must decode to.
constexpr int derivedLength = 32;
// Above this a stored value could stall the verifier for minutes; nothing the client writes comes near it.
constexpr int maxIterations = 100'000'000;

struct Pbkdf2Parts {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

std::optional<Pbkdf2Parts> pbkdf2Parts(const QString& stored) {
    if (!stored.startsWith(PinHashForms::pbkdf2Prefix))
        return std::nullopt;
    // Exactly three '$'-separated parts must remain after the prefix. Base64 never contains '$',
    // so "40000$<salt>$<hash>" splits cleanly.
    const QStringList parts = stored.mid(PinHashForms::pbkdf2Prefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return std::nullopt;
    bool numeric = false;
    const int iterations = parts[0].toInt(&numeric);
    if (!numeric || iterations <= 0 || iterations > maxIterations)
        return std::nullopt;
    // Any character outside base64 makes decoding fail instead of being skipped.
    const auto options = QByteArray::AbortOnBase64DecodingErrors;
    const auto salt = QByteArray::fromBase64Encoding(parts[1].toLatin1(), options);
    const auto hash = QByteArray::fromBase64Encoding(parts[2].toLatin1(), options);
    // A 32-byte hash is 44 base64 characters; any other decoded length is rejected.
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != derivedLength)
        return std::nullopt;
    return Pbkdf2Parts{iterations, salt.decoded, hash.decoded};
}

QByteArray deriveKey(const QString& pin, int iterations, const QByteArray& salt) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, iterations,
                                              derivedLength);
}
} // namespace

namespace PinHashForms {
QString pbkdf2(const QString& pin, int iterations, const QByteArray& salt) {
    // These are the same limits pbkdf2Parts enforces, so every value written here can be read
    // back.
    if (iterations <= 0 || iterations > maxIterations || salt.isEmpty())
        return {};
    const QByteArray hash = deriveKey(pin, iterations, salt);
    // A derivation of the wrong length yields an empty string, never a value that pbkdf2Parts
    // would reject.
    if (hash.size() != derivedLength)
        return {};
    return pbkdf2Prefix + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64()) +
           QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool isPbkdf2(const QString& stored) {
    return pbkdf2Parts(stored).has_value();
}

int pbkdf2Iterations(const QString& stored) {
    const std::optional<Pbkdf2Parts> parts = pbkdf2Parts(stored);
    return parts ? parts->iterations : 0;
}

bool verifyPbkdf2(const QString& pin, const QString& stored) {
    const std::optional<Pbkdf2Parts> parts = pbkdf2Parts(stored);
    return parts && equalInConstantTime(deriveKey(pin, parts->iterations, parts->salt), parts->hash);
}

bool isLegacySha256(const QString& stored) {
    // Only 64 lowercase hex digits count; uppercase hex is not accepted as this form.
    if (stored.size() != 64)
        return false;
    return std::all_of(stored.begin(), stored.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

bool verifyLegacySha256(const QString& pin, const QString& stored) {
    if (!isLegacySha256(stored))
        return false;
    // toHex gives lowercase hex, matching the only form isLegacySha256 accepts.
    const QByteArray hash = QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex();
    return equalInConstantTime(hash, stored.toLatin1());
}

bool equalInConstantTime(const QByteArray& left, const QByteArray& right) {
    if (left.size() != right.size())
        return false;
    unsigned char difference = 0;
    // Differences are ORed over every byte with no early exit; only the length check above returns
    // early.
    for (qsizetype i = 0; i < left.size(); ++i)
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    return difference == 0;
}
} // namespace PinHashForms
