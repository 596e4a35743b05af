/*
 * Encrypts values with libsodium's secretbox under a key derived per purpose from the master key,
 * so a blob protected for one purpose does not open under another. A blob is a random nonce
 * followed by the authenticated ciphertext. protect and unprotect both refuse to work until a
 * 32-byte master key is set.
 */
#include "platform/linux/secretbox_protection.h"

#include <sodium.h>

namespace {
const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}
unsigned char* bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}
} // namespace

void SecretboxProtection::setMasterKey(const QByteArray& key) {
    m_masterKey = key;
}

// Empty when libsodium cannot start, which callers treat as no key.
QByteArray SecretboxProtection::randomKey() {
    if (sodium_init() < 0)
        return {};
    QByteArray key(keySize, Qt::Uninitialized);
    randombytes_buf(bytes(key), static_cast<size_t>(key.size()));
    return key;
}

// The derived key is a crypto_generichash (BLAKE2b) of the purpose text, keyed with the master key
// and sized to secretbox's key length.
QByteArray SecretboxProtection::purposeKey(const QString& purpose) const {
    const QByteArray label = purpose.toUtf8();
    QByteArray derived(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_generichash(bytes(derived), static_cast<size_t>(derived.size()), bytes(label),
                       static_cast<unsigned long long>(label.size()), bytes(m_masterKey), m_masterKey.size());
    return derived;
}

QByteArray SecretboxProtection::protect(const QByteArray& plain, const QString& purpose) {
    if (!hasKey() || sodium_init() < 0)
        return {};
    const QByteArray key = purposeKey(purpose);
    // Example: 10 plain bytes give 24 + 16 + 10 = 50 bytes, with the nonce first and the tag
    // before the ciphertext.
    QByteArray blob(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    randombytes_buf(bytes(blob), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes(blob) + crypto_secretbox_NONCEBYTES, bytes(plain),
                          static_cast<unsigned long long>(plain.size()), bytes(blob), bytes(key));
    return blob;
}

std::optional<QByteArray> SecretboxProtection::unprotect(const QByteArray& blob, const QString& purpose) {
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // A blob shorter than nonce plus tag, 40 bytes, cannot hold a value and is refused before any
    // decryption.
    if (!hasKey() || blob.size() < overhead || sodium_init() < 0)
        return std::nullopt;
    const QByteArray key = purposeKey(purpose);
    QByteArray plain(blob.size() - overhead, Qt::Uninitialized);
    // Gives nothing when the tag does not match, which happens with a wrong purpose, another
    // master key or an altered blob.
    if (crypto_secretbox_open_easy(bytes(plain), bytes(blob) + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(blob.size() - crypto_secretbox_NONCEBYTES),
                                   bytes(blob), bytes(key)) != 0)
        return std::nullopt;
    return plain;
}
