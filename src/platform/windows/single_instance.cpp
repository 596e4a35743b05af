#include "platform/windows/single_instance.h"

namespace wincore {

SingleInstanceGuard::SingleInstanceGuard(const wchar_t* mutexName) {
    m_mutex = CreateMutexW(nullptr, TRUE, mutexName);
    // The error code is only meaningful right after the call, and only together with a handle.
    m_alreadyExists = m_mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

SingleInstanceGuard::~SingleInstanceGuard() {
    release();
}

void SingleInstanceGuard::release() {
    if (m_mutex != nullptr) {
        CloseHandle(m_mutex);
        m_mutex = nullptr;
    }
}

ExistingWindow bringExistingWindowToFront(const wchar_t* title) {
    HWND window = FindWindowW(nullptr, title);
    if (window == nullptr)
        return ExistingWindow::NotFound;
    if (!IsWindowVisible(window))
        return ExistingWindow::Hidden;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return ExistingWindow::BroughtToFront;
}

} // namespace wincore
