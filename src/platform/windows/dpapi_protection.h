#pragma once
// Per-user protection of secrets with DPAPI. The purpose is mixed in as entropy, so a blob protected for one
// purpose does not open for another; blobs are bound to the Windows user who made them.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace wincore {

using Bytes = std::vector<std::uint8_t>;

/// Nothing when DPAPI refuses (no user profile loaded, out of memory).
std::optional<Bytes> dpapiProtect(std::span<const std::uint8_t> plain, std::string_view purpose);
/// Nothing when the blob was tampered with, truncated, made for another purpose or by another user.
std::optional<Bytes> dpapiUnprotect(std::span<const std::uint8_t> blob, std::string_view purpose);

} // namespace wincore
