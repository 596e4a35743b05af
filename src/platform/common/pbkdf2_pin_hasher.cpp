/*
 * Hashes new PINs with PBKDF2 at the configured count, accepts both stored forms, and flags values
 * that need rehashing.
 */
#include "platform/common/pbkdf2_pin_hasher.h"

#include "platform/common/pin_hash_forms.h"

#include <QRandomGenerator>

QString Pbkdf2PinHasher::hash(const QString& pin) const {
    QByteArray salt(saltSize, Qt::Uninitialized);
    // The 16 salt bytes are filled as four 32-bit words from the system random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), saltSize / sizeof(quint32));
    return PinHashForms::pbkdf2(pin, m_iterations, salt);
}

bool Pbkdf2PinHasher::verify(const QString& pin, const QString& stored) const {
    return PinHashForms::verifyPbkdf2(pin, stored) || PinHashForms::verifyLegacySha256(pin, stored);
}

// A legacy SHA-256 or malformed value reads as count 0, so it is outdated against any positive
// m_iterations, as is PBKDF2 at another count.
bool Pbkdf2PinHasher::isOutdated(const QString& stored) const {
    return PinHashForms::pbkdf2Iterations(stored) != m_iterations;
}
