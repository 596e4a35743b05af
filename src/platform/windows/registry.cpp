#include "platform/windows/registry.h"

namespace wincore {

std::optional<std::wstring> readRegistryString(const RegistryValue& value) {
    // The value may grow between the size query and the read; retry a few times rather than truncate.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD bytes = 0;
        LSTATUS status = RegGetValueW(value.root, value.subKey, value.name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        status = RegGetValueW(value.root, value.subKey, value.name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        // RegGetValueW terminates the text; the reported size counts that terminator.
        text.resize(bytes / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return text;
    }
    return std::nullopt;
}

std::optional<DWORD> readRegistryDword(const RegistryValue& value) {
    DWORD data = 0;
    DWORD bytes = sizeof data;
    if (RegGetValueW(value.root, value.subKey, value.name, RRF_RT_REG_DWORD, nullptr, &data, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

std::wstring readMachineId() {
    return readRegistryString(machineIdValue).value_or(std::wstring());
}

} // namespace wincore
