/*
 * Wraps DPAPI's per-user protect and unprotect calls. Plain text is prefixed with a format byte
 * and sealed with entropy derived from the purpose; it opens only for the same purpose and user,
 * and only when that byte matches. Every plain copy made here is zeroed before it is released.
 */
#include "platform/windows/dpapi_protection.h"

#include <windows.h>

#include <wincrypt.h>

#include <dpapi.h>

#include <string>

namespace wincore {

namespace {

// Some DPAPI implementations refuse empty input; a leading format byte makes every plain text non-empty
// and leaves room for a later format change.
constexpr std::uint8_t formatVersion = 1;

// Unprotect must pass exactly the purpose used to protect, since different entropy makes DPAPI
// refuse the blob.
std::string entropyFor(std::string_view purpose) {
    return "KorvaneVPN/" + std::string(purpose);
}

DATA_BLOB blobOf(const void* data, std::size_t size) {
    return DATA_BLOB{static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
}

// Takes ownership of a DPAPI result, which is freed with LocalFree.
Bytes takeBlob(DATA_BLOB& blob) {
    Bytes bytes(blob.pbData, blob.pbData + blob.cbData);
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return bytes;
}

} // namespace

std::optional<Bytes> dpapiProtect(std::span<const std::uint8_t> plain, std::string_view purpose) {
    Bytes framed;
    // One extra byte holds the format prefix, e.g. 5 plain bytes make a 6-byte framed buffer.
    framed.reserve(plain.size() + 1);
    framed.push_back(formatVersion);
    framed.insert(framed.end(), plain.begin(), plain.end());
    const std::string entropy = entropyFor(purpose);

    DATA_BLOB in = blobOf(framed.data(), framed.size());
    DATA_BLOB extra = blobOf(entropy.data(), entropy.size());
    DATA_BLOB out{};
    const BOOL ok = CryptProtectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    // The framed copy is wiped whether or not protection succeeded.
    SecureZeroMemory(framed.data(), framed.size());
    if (!ok)
        return std::nullopt;
    return takeBlob(out);
}

std::optional<Bytes> dpapiUnprotect(std::span<const std::uint8_t> blob, std::string_view purpose) {
    if (blob.empty())
        return std::nullopt;
    const std::string entropy = entropyFor(purpose);
    DATA_BLOB in = blobOf(blob.data(), blob.size());
    DATA_BLOB extra = blobOf(entropy.data(), entropy.size());
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    Bytes framed = takeBlob(out);
    std::optional<Bytes> plain;
    // A missing or different leading byte yields nothing, even though DPAPI accepted the blob.
    if (!framed.empty() && framed.front() == formatVersion)
        plain = Bytes(framed.begin() + 1, framed.end());
    SecureZeroMemory(framed.data(), framed.size());
    return plain;
}

} // namespace wincore
