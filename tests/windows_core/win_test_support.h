#pragma once
// Small fixtures for the Windows core tests: registry values that are put back afterwards, and real windows.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace testing {

/// Sets or removes one registry value for a test and restores what was there before when it goes away.
class ScopedRegistryValue {
public:
    ScopedRegistryValue(HKEY root, std::wstring subKey, std::wstring name);
    ~ScopedRegistryValue();
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

    void setString(const std::wstring& text);
    void setDword(DWORD value);
    void remove();

private:
    void write(DWORD type, const void* data, DWORD size);

    HKEY m_root;
    std::wstring m_subKey;
    std::wstring m_name;
    std::optional<std::pair<DWORD, std::vector<BYTE>>> m_saved;
};

/// A top-level window of a private class, destroyed with the object. Created hidden.
class TestWindow {
public:
    explicit TestWindow(const wchar_t* title);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND handle() const { return m_window; }

private:
    HWND m_window = nullptr;
};

/// Lets the window manager deliver what showing, restoring and activation posted.
void pumpMessages();

/// The folder of the running test executable, with a trailing backslash.
std::wstring executableFolder();

} // namespace testing
