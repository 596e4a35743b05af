#pragma once
// Network adapters by their friendly name (alias), and their traffic counters.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wincore {

struct AdapterCounters {
    std::uint64_t receivedBytes = 0;
    std::uint64_t sentBytes = 0;
};

/// Aliases of the machine's adapters, each once, in the system's order; empty when the table cannot be read.
std::vector<std::wstring> adapterAliases();

/// Nothing when no adapter has this alias or its entry cannot be read.
std::optional<AdapterCounters> readAdapterCounters(const std::wstring& alias);

} // namespace wincore
