/*
 * Stores secrets as self-describing PBKDF2-SHA256 strings and checks them, and draws salts, tokens
 * and phrases from the system random generator. hashSecret joins the algorithm name, iteration
 * count, salt and derived key with '$'. secretMatches splits that string, derives the key again
 * with the stored salt and count, and compares the two in constant time. Both go through derive,
 * so any string hashSecret writes can be matched by secretMatches.
 */
#include "demo/secrets.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace demo {
namespace {

// Enough to make offline guessing of short PINs costly without slowing the tests noticeably.
constexpr int kIterations = 20000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// Derives a 32-byte key from the UTF-8 bytes of the secret, so the same text always gives the same
// key for a given salt and count.
QByteArray derive(const QString& secret, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret.toUtf8(), salt, iterations,
                                              kHashBytes);
}

// Every byte pair is visited whatever the differences are, so the loop time does not show where
// the first difference lies; only a length mismatch returns early.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

QString hashSecret(const QString& secret) {
    const QByteArray salt = randomBytes(kSaltBytes);
    // The count is written into the string and secretMatches reads it back, so a change to
    // kIterations leaves older hashes verifiable.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derive(secret, salt, kIterations).toBase64()));
}

bool secretMatches(const QString& secret, const QString& stored) {
    // An empty stored string splits into one part and fails here, which is why an unset PIN or
    // phrase hash never matches.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    return constantTimeEqual(derive(secret, salt, iterations), expected);
}

QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    auto* generator = QRandomGenerator::system();
    // bounded(256) gives 0 to 255, so each byte can take every value.
    for (char& byte : bytes)
        byte = static_cast<char>(generator->bounded(256));
    return bytes;
}

QString newToken() {
    return QString::fromLatin1(randomBytes(32).toHex());
}

QString newPhrase(int length) {
    static const QString alphabet = QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZ23456789");
    QString phrase;
    for (int i = 0; i < length; ++i)
        phrase.append(alphabet.at(QRandomGenerator::system()->bounded(alphabet.size())));
    return phrase;
}

} // namespace demo
