/*
 * Makes and checks one-time codes. base32Encode and base32Decode convert secrets between raw bytes
 * and the text that authenticator apps take, and hotp derives a code from a key and a counter.
 * codeAt and matchingStep turn a time into the counter of its 30 s step; matchingStep is the
 * checking side and also tries the two neighbouring steps.
 */
#include "demo/totp.h"

#include <QMessageAuthenticationCode>
#include <QtEndian>

#include <cstring>

namespace demo::totp {
namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
}

QString base32Encode(const QByteArray& bytes) {
    QString text;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        // Older bits shift up past those still waiting, and only the low `bits` bits are read, so
        // the overflow out of the top does no harm.
        buffer = (buffer << 8) | static_cast<quint8>(byte);
        bits += 8;
        while (bits >= 5) {
            text.append(QLatin1Char(kAlphabet[(buffer >> (bits - 5)) & 0x1F]));
            bits -= 5;
        }
    }
    // Leftover bits are padded with zeros on the right into one last character, with no "=": 20
    // bytes end exactly, and 1 byte gives two characters.
    if (bits > 0)
        text.append(QLatin1Char(kAlphabet[(buffer << (5 - bits)) & 0x1F]));
    return text;
}

std::optional<QByteArray> base32Decode(const QString& text) {
    QByteArray bytes;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('=') || c.isSpace())
            continue;
        // A character outside Latin-1 becomes zero, and the check below keeps strchr from matching
        // the string's terminator for it.
        const char upper = c.toUpper().toLatin1();
        const char* found = upper ? std::strchr(kAlphabet, upper) : nullptr;
        if (found == nullptr)
            return std::nullopt;
        buffer = (buffer << 5) | static_cast<quint32>(found - kAlphabet);
        bits += 5;
        // Trailing bits short of a byte are dropped, which discards the zero padding that
        // base32Encode adds.
        if (bits >= 8) {
            bytes.append(static_cast<char>((buffer >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    }
    return bytes;
}

QString hotp(const QByteArray& key, quint64 counter, int digits) {
    QByteArray message(8, Qt::Uninitialized);
    qToBigEndian(counter, message.data());
    const QByteArray mac = QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1);
    // The offset comes from the low 4 bits of the last MAC byte, so it is at most 15 and offset+3
    // stays inside the 20-byte SHA-1 MAC.
    const int offset = static_cast<quint8>(mac.at(mac.size() - 1)) & 0x0F;
    // The top bit is masked, leaving a 31-bit value.
    const quint32 binary = (static_cast<quint32>(static_cast<quint8>(mac[offset]) & 0x7F) << 24) |
                           (static_cast<quint32>(static_cast<quint8>(mac[offset + 1])) << 16) |
                           (static_cast<quint32>(static_cast<quint8>(mac[offset + 2])) << 8) |
                           static_cast<quint32>(static_cast<quint8>(mac[offset + 3]));
    quint32 modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    // For 6 digits the value is taken mod 1000000, and 42 is written as "000042".
    return QStringLiteral("%1").arg(binary % modulus, digits, 10, QLatin1Char('0'));
}

QString codeAt(const QByteArray& key, const QDateTime& time, int digits) {
    return hotp(key, static_cast<quint64>(time.toSecsSinceEpoch() / kStepSeconds), digits);
}

std::optional<qint64> matchingStep(const QByteArray& key, const QString& code, const QDateTime& time) {
    const QString trimmed = code.trimmed();
    // Only the length is checked; a code with non-digits simply never equals a generated one.
    if (trimmed.size() != 6)
        return std::nullopt;
    const qint64 step = time.toSecsSinceEpoch() / kStepSeconds;
    // At 1000 s after the epoch the step is 33, so 32, 33 and 34 are tried, earliest first; a
    // negative candidate just after the epoch is skipped.
    for (qint64 candidate = step - 1; candidate <= step + 1; ++candidate) {
        if (candidate >= 0 && hotp(key, static_cast<quint64>(candidate)) == trimmed)
            return candidate;
    }
    return std::nullopt;
}

} // namespace demo::totp
