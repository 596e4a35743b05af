#pragma once
// Reads of the few registry values the client and the host look at, and the one value it writes: its entry under
// the user's Run key.

#include <windows.h>

#include <optional>
#include <string>

namespace wincore {

struct RegistryValue {
    HKEY root;
    const wchar_t* subKey;
    const wchar_t* name;
};

/// The machine's id that the backend sees as the device id.
inline const RegistryValue machineIdValue{HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\SQMClient", L"MachineId"};
/// 0 when the user chose dark mode for apps.
inline const RegistryValue appsUseLightThemeValue{
    HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", L"AppsUseLightTheme"};

/// The user's programs started at login, one value each.
inline const RegistryValue runAtLoginValue{HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                           L"KorvaneVPN"};

/// Nothing when the key or value is missing, is not of the asked type or cannot be read; `status` then holds why
/// (ERROR_FILE_NOT_FOUND, ERROR_UNSUPPORTED_TYPE, ERROR_ACCESS_DENIED, ...).
std::optional<std::wstring> readRegistryString(const RegistryValue& value, LSTATUS* status = nullptr);
std::optional<DWORD> readRegistryDword(const RegistryValue& value);

/// Writes a text value, creating the key when needed; ERROR_SUCCESS or why it failed.
LSTATUS writeRegistryString(const RegistryValue& value, const std::wstring& text);
/// Removes the value; ERROR_SUCCESS also when it was not there.
LSTATUS removeRegistryValue(const RegistryValue& value);

/// The machine's id; the empty text when the value is missing or is not text; nothing when reading it fails.
std::optional<std::wstring> readMachineId(const RegistryValue& location = machineIdValue);

} // namespace wincore
