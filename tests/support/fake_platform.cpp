/*
 * Blobs are a header with the purpose in Base64, then the plain bytes XOR-ed with one fixed byte
 * and Base64-encoded. XOR undoes itself, so scramble works in both directions.
 */
#include "fake_platform.h"

namespace {
QByteArray header(const QString& purpose) {
    return "FAKE1:" + purpose.toUtf8().toBase64() + ':';
}
QByteArray scramble(QByteArray bytes) {
    for (char& byte : bytes)
        byte = static_cast<char>(byte ^ 0x5A);
    return bytes;
}
} // namespace

QByteArray FakeDataProtection::protect(const QByteArray& plain, const QString& purpose) {
    return header(purpose) + scramble(plain).toBase64();
}

std::optional<QByteArray> FakeDataProtection::unprotect(const QByteArray& blob, const QString& purpose) {
    const QByteArray prefix = header(purpose);
    // A blob made for another purpose fails this prefix check and yields nothing.
    if (!blob.startsWith(prefix))
        return std::nullopt;
    return scramble(QByteArray::fromBase64(blob.mid(prefix.size())));
}
