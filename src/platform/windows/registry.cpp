/*
 * Reads and writes registry values addressed by a root, a subkey and a value name. The string
 * reader reports its status so that callers such as readMachineId can tell a missing or non-text
 * value, which becomes an empty id, from a real failure.
 */
#include "platform/windows/registry.h"

namespace wincore {

std::optional<std::wstring> readRegistryString(const RegistryValue& value, LSTATUS* status) {
    LSTATUS ignored = ERROR_SUCCESS;
    // Status goes to the caller's variable when one is given, else to a local, so the code below
    // never checks for null.
    LSTATUS& result = status ? *status : ignored;
    // The value may grow between the size query and the read; retry a few times rather than truncate.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD bytes = 0;
        result = RegGetValueW(value.root, value.subKey, value.name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
        if (result != ERROR_SUCCESS)
            return std::nullopt;
        // One spare character beyond the reported size, e.g. 10 bytes become 6 characters, leaves
        // room for a terminator.
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        result = RegGetValueW(value.root, value.subKey, value.name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            return std::nullopt;
        // RegGetValueW terminates the text; the reported size counts that terminator.
        text.resize(bytes / sizeof(wchar_t));
        // Strips the terminator and any extra nulls stored in the value.
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return text;
    }
    // After three rounds of growth the caller sees ERROR_MORE_DATA.
    result = ERROR_MORE_DATA;
    return std::nullopt;
}

std::optional<DWORD> readRegistryDword(const RegistryValue& value) {
    DWORD data = 0;
    DWORD bytes = sizeof data;
    if (RegGetValueW(value.root, value.subKey, value.name, RRF_RT_REG_DWORD, nullptr, &data, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

LSTATUS writeRegistryString(const RegistryValue& value, const std::wstring& text) {
    HKEY key = nullptr;
    LSTATUS result = RegCreateKeyExW(value.root, value.subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    // The size counts the terminator, e.g. 4 characters store 10 bytes.
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    result = RegSetValueExW(key, value.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
    RegCloseKey(key);
    return result;
}

LSTATUS removeRegistryValue(const RegistryValue& value) {
    const LSTATUS result = RegDeleteKeyValueW(value.root, value.subKey, value.name);
    // A value that is already absent counts as removed.
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

std::optional<std::wstring> readMachineId(const RegistryValue& location) {
    LSTATUS status = ERROR_SUCCESS;
    if (std::optional<std::wstring> id = readRegistryString(location, &status))
        return id;
    // Any other failure, such as denied access, gives nothing rather than an empty id.
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_UNSUPPORTED_TYPE)
        return std::wstring();
    return std::nullopt;
}

} // namespace wincore
