// DataProtection over DPAPI: blobs are bound to the Windows user, and the purpose is mixed in as entropy.

#include "platform/data_protection.h"
#include "platform/windows/dpapi_protection.h"
#include "core/log.h"

namespace {

// A view over the array's bytes, with no copy; it is valid only while `data` lives unchanged.
std::span<const std::uint8_t> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

// Copies the bytes into a new array.
QByteArray toByteArray(const wincore::Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

class WindowsDataProtection final : public DataProtection {
public:
    QByteArray protect(const QByteArray& plain, const QString& purpose) override {
        // The purpose goes in as UTF-8 text, so unprotect must be given the same purpose text to
        // succeed.
        const auto blob = wincore::dpapiProtect(bytesOf(plain), purpose.toStdString());
        // A refusal is logged with the purpose and gives an empty array.
        if (!blob) {
            logEvent("Security", QStringLiteral("DPAPI refused to protect a value for %1").arg(purpose));
            return QByteArray();
        }
        return toByteArray(*blob);
    }

    // A blob that cannot be opened gives nothing and is not logged.
    std::optional<QByteArray> unprotect(const QByteArray& blob, const QString& purpose) override {
        const auto plain = wincore::dpapiUnprotect(bytesOf(blob), purpose.toStdString());
        if (!plain)
            return std::nullopt;
        return toByteArray(*plain);
    }
};

} // namespace

// The clock and the string are not used.
std::unique_ptr<DataProtection> makeSystemDataProtection(Clock&, const QString&) {
    return std::make_unique<WindowsDataProtection>();
}
