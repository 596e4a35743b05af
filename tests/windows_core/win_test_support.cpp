/*
 * Helpers shared by the Windows tests. ScopedRegistryValue saves a registry value at construction
 * and, at destruction, puts it back or removes it, so tests may overwrite it freely. TestWindow
 * creates a plain window of a class registered once per process. pumpMessages drains this thread's
 * queue, and executableFolder finds files next to the test program.
 */
#include "win_test_support.h"

#include <stdexcept>

namespace testing {

ScopedRegistryValue::ScopedRegistryValue(HKEY root, std::wstring subKey, std::wstring name)
    : m_root(root), m_subKey(std::move(subKey)), m_name(std::move(name)) {
    DWORD type = 0;
    DWORD size = 0;
    // The first call asks only for the size. The type is kept with the bytes so the value is
    // restored exactly as stored, and RRF_NOEXPAND keeps expandable strings unexpanded.
    if (RegGetValueW(m_root, m_subKey.c_str(), m_name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) ==
        ERROR_SUCCESS) {
        std::vector<BYTE> data(size);
        RegGetValueW(m_root, m_subKey.c_str(), m_name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(), &size);
        // The second call writes back the size it actually used, which may be smaller than the
        // first answer.
        data.resize(size);
        m_saved.emplace(type, std::move(data));
    }
}

ScopedRegistryValue::~ScopedRegistryValue() {
    // Writes back the saved type and bytes, or deletes a value that did not exist before.
    if (m_saved)
        write(m_saved->first, m_saved->second.data(), static_cast<DWORD>(m_saved->second.size()));
    else
        remove();
}

void ScopedRegistryValue::setString(const std::wstring& text) {
    // The size includes the terminating null: 3 characters take 8 bytes.
    write(REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void ScopedRegistryValue::setDword(DWORD value) {
    write(REG_DWORD, &value, sizeof value);
}

void ScopedRegistryValue::remove() {
    // The result is ignored, so removing a value that is absent goes unnoticed.
    RegDeleteKeyValueW(m_root, m_subKey.c_str(), m_name.c_str());
}

void ScopedRegistryValue::write(DWORD type, const void* data, DWORD size) {
    // Throws rather than letting a test run against a value it could not set.
    if (RegSetKeyValueW(m_root, m_subKey.c_str(), m_name.c_str(), type, data, size) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the test's registry value");
}

namespace {

constexpr wchar_t testWindowClass[] = L"KorvaneCoreTestWindow";

void registerTestWindowClass() {
    // A function-local static runs the registration once, on first use, and every later call sees
    // the same result.
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        // DefWindowProcW gives the windows default behaviour only.
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = testWindowClass;
        return RegisterClassW(&windowClass) != 0;
    }();
    if (!registered)
        throw std::runtime_error("cannot register the test window class");
}

} // namespace

TestWindow::TestWindow(const wchar_t* title) {
    registerTestWindowClass();
    m_window = CreateWindowExW(0, testWindowClass, title, WS_OVERLAPPEDWINDOW, 10, 10, 400, 300, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (m_window == nullptr)
        throw std::runtime_error("cannot create a test window (is Wine's graphics driver set up?)");
}

TestWindow::~TestWindow() {
    DestroyWindow(m_window);
    // Handles the messages left by the destroy, so they do not reach the next test's window.
    pumpMessages();
}

void pumpMessages() {
    MSG message;
    // Returns as soon as the queue is empty; messages posted later wait for the next call.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::wstring executableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    // Keeps everything up to and including the last backslash, so callers can append a file name
    // directly.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

} // namespace testing
