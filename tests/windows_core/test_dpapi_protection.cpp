/*
 * Exercises the DPAPI wrappers. Protecting and then unprotecting must give back any bytes,
 * including none. Damaged or foreign input must give an empty optional rather than data. A blob
 * made under one purpose string must not open under another.
 */
#include "harness.h"

#include "platform/windows/dpapi_protection.h"

#include <string_view>

using wincore::Bytes;

namespace {

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Gives each value from 0 to 255 once, so the round trip covers zero and high bytes that text
// would not.
Bytes everyByteValue() {
    Bytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<std::uint8_t>(i));
    return all;
}

} // namespace

TEST_CASE("dpapi_protection", protectThenUnprotectGivesTheBytesBack) {
    const struct {
        const char* label;
        Bytes plain;
    } rows[] = {
        {"empty", {}},
        {"text", bytesOf("bearer-token-123")},
        {"every byte value", everyByteValue()},
    };
    for (const auto& row : rows) {
        harness::Row scope(row.label);
        const auto blob = wincore::dpapiProtect(row.plain, "bearer_token");
        CHECK(blob.has_value());
        // The blob must differ from the input even for the empty row, so a stored value never
        // equals its plain form.
        CHECK(*blob != row.plain);
        const auto back = wincore::dpapiUnprotect(*blob, "bearer_token");
        CHECK(back.has_value());
        CHECK(*back == row.plain);
    }
}

TEST_CASE("dpapi_protection", damagedBlobsFailCleanly) {
    const Bytes plain = everyByteValue();
    const auto blob = wincore::dpapiProtect(plain, "pin_hash_local");
    CHECK(blob.has_value());

    // Positions counted from the end lie in the encrypted data and its signature.
    for (std::size_t fromEnd : {std::size_t{1}, std::size_t{100}}) {
        harness::Row scope("flipped byte " + std::to_string(fromEnd) + " from the end");
        Bytes tampered = *blob;
        // XOR with 1 flips exactly one bit: with fromEnd 1 it is the last byte, with 100 it is the
        // byte 100 places from the end, well inside a blob made from 256 bytes.
        tampered[tampered.size() - fromEnd] ^= 0x01;
        CHECK(!wincore::dpapiUnprotect(tampered, "pin_hash_local").has_value());
    }
    {
        harness::Row scope("truncated");
        // Drops only the last byte, so a blob that is one byte short must be refused.
        const Bytes truncated(blob->begin(), blob->end() - 1);
        CHECK(!wincore::dpapiUnprotect(truncated, "pin_hash_local").has_value());
    }
    {
        harness::Row scope("not a blob");
        CHECK(!wincore::dpapiUnprotect(bytesOf("plain text from an older file"), "pin_hash_local").has_value());
        // Empty input must fail too, not decode to empty plain data.
        CHECK(!wincore::dpapiUnprotect(Bytes{}, "pin_hash_local").has_value());
    }
}

TEST_CASE("dpapi_protection", blobDoesNotOpenForAnotherPurpose) {
    const auto blob = wincore::dpapiProtect(bytesOf("{\"id\":7}"), "selected_server");
    CHECK(blob.has_value());
    CHECK(!wincore::dpapiUnprotect(*blob, "bearer_token").has_value());
    // An empty purpose is refused as well, so a blob made with a purpose cannot be opened by
    // leaving the purpose out.
    CHECK(!wincore::dpapiUnprotect(*blob, "").has_value());
    CHECK(wincore::dpapiUnprotect(*blob, "selected_server").has_value());
}
