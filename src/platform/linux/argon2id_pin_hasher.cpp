/*
 * Hashes PINs into libsodium Argon2id strings using the configured operations and memory limits.
 * It verifies those strings as well as the older PBKDF2 and SHA-256 forms, and it reports stored
 * hashes that do not match the current parameters. sodiumString screens stored text before any
 * libsodium string call reads it.
 */
#include "platform/linux/argon2id_pin_hasher.h"

#include "platform/common/pin_hash_forms.h"

#include <sodium.h>

namespace {
const QLatin1StringView argon2idPrefix{"$argon2id$"};

// crypto_pwhash_str* read a NUL-terminated string of at most crypto_pwhash_STRBYTES bytes.
std::optional<QByteArray> sodiumString(const QString& stored) {
    const QByteArray bytes = stored.toLatin1();
    // The text needs the Argon2id prefix, room for the terminating NUL within
    // crypto_pwhash_STRBYTES, and no NUL of its own.
    if (!stored.startsWith(argon2idPrefix) || bytes.size() >= crypto_pwhash_STRBYTES || bytes.contains('\0'))
        return std::nullopt;
    return bytes;
}
} // namespace

Argon2idPinHasher::Argon2idPinHasher(unsigned long long opsLimit, std::size_t memLimit)
    : m_opsLimit(opsLimit), m_memLimit(memLimit) {}

QString Argon2idPinHasher::hash(const QString& pin) const {
    // A failure to initialise libsodium or to hash gives the empty text.
    if (sodium_init() < 0)
        return {};
    const QByteArray bytes = pin.toUtf8();
    char out[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), m_opsLimit,
                              m_memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool Argon2idPinHasher::verify(const QString& pin, const QString& stored) const {
    if (stored.startsWith(argon2idPrefix)) {
        const std::optional<QByteArray> sodium = sodiumString(stored);
        const QByteArray bytes = pin.toUtf8();
        return sodium && sodium_init() >= 0 &&
               crypto_pwhash_str_verify(sodium->constData(), bytes.constData(),
                                        static_cast<unsigned long long>(bytes.size())) == 0;
    }
    // Text without the Argon2id prefix is checked against the older forms, PBKDF2 first.
    return PinHashForms::verifyPbkdf2(pin, stored) || PinHashForms::verifyLegacySha256(pin, stored);
}

bool Argon2idPinHasher::isOutdated(const QString& stored) const {
    const std::optional<QByteArray> sodium = sodiumString(stored);
    // Anything that is not an acceptable Argon2id string, older forms included, counts as
    // outdated, as does an Argon2id hash made with other limits.
    return !sodium || sodium_init() < 0 ||
           crypto_pwhash_str_needs_rehash(sodium->constData(), m_opsLimit, m_memLimit) != 0;
}

std::unique_ptr<PinHasher> makeSystemPinHasher() {
    return std::make_unique<Argon2idPinHasher>();
}
