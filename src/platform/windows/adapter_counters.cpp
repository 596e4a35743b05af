#include "platform/windows/adapter_counters.h"

#include <algorithm>

// The IP helper headers need winsock2 before windows.h and ws2ipdef before iphlpapi.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>

namespace wincore {

std::vector<std::wstring> adapterAliases() {
    std::vector<std::wstring> aliases;
    MIB_IF_TABLE2* table = nullptr;
    if (GetIfTable2(&table) != NO_ERROR)
        return aliases;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& row = table->Table[i];
        // Filter drivers show up as extra rows that share their adapter's alias.
        if (row.InterfaceAndOperStatusFlags.FilterInterface)
            continue;
        std::wstring alias(row.Alias);
        if (!alias.empty() && std::find(aliases.begin(), aliases.end(), alias) == aliases.end())
            aliases.push_back(std::move(alias));
    }
    FreeMibTable(table);
    return aliases;
}

std::optional<AdapterCounters> readAdapterCounters(const std::wstring& alias) {
    MIB_IF_ROW2 row{};
    if (alias.empty() || ConvertInterfaceAliasToLuid(alias.c_str(), &row.InterfaceLuid) != NO_ERROR)
        return std::nullopt;
    if (GetIfEntry2(&row) != NO_ERROR)
        return std::nullopt;
    return AdapterCounters{row.InOctets, row.OutOctets};
}

} // namespace wincore
