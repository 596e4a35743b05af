/*
 * Puts the process's icon in the notification area and shows toasts on it, going to the shell only
 * through the replaceable `m_calls` pointers. open() names the process, registers the window class
 * and creates a message-only window that carries this object's pointer. It then loads the icon at
 * two sizes and adds the icon. show() modifies that icon with a toast, and close() undoes
 * everything; open() calls close() first. The window procedure passes a toast click on the tray
 * callback message to reportClick(), which runs the stored callback.
 */
#include "platform/windows/tray_toasts.h"

#include "platform/windows/tray_icon_image.h"

#include <shobjidl.h>

#include <cstdio>

namespace wincore {

namespace {

constexpr wchar_t windowClassName[] = L"KorvaneVPN.TrayToasts";

// The code is printed as eight hex digits: "RegisterClassExW" with code 87 gives "RegisterClassExW
// failed (0x00000057)". snprintf cuts longer text at 159 characters.
std::string failure(const char* what, unsigned long code) {
    char text[160];
    std::snprintf(text, sizeof text, "%s failed (0x%08lx)", what, code);
    return text;
}

} // namespace

TrayShellCalls systemTrayShellCalls() {
    return TrayShellCalls{&Shell_NotifyIconW, &SetCurrentProcessExplicitAppUserModelID};
}

TrayToasts::TrayToasts(TrayShellCalls calls) : m_calls(calls) {}

TrayToasts::~TrayToasts() {
    close();
}

std::optional<std::string> TrayToasts::open(const TrayToastSettings& settings, ClickCallback onClick) {
    // Closing first means a second open() destroys the earlier window and icons instead of leaving
    // them behind.
    close();
    // This runs before anything is created, so failing here leaves nothing to undo.
    const HRESULT named = m_calls.setAppUserModelId(settings.applicationUserModelId.c_str());
    if (FAILED(named))
        return failure("SetCurrentProcessExplicitAppUserModelID", static_cast<unsigned long>(named));
    if (!registerWindowClass())
        return failure("RegisterClassExW", GetLastError());
    // HWND_MESSAGE makes a window that is never shown. `this` is the creation parameter that
    // windowProcedure stores at WM_NCCREATE, so tray messages can find this object.
    HWND window =
        CreateWindowExW(0, windowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), this);
    if (window == nullptr)
        return failure("CreateWindowExW", GetLastError());

    // Small-icon size for the tray, large-icon size for the toast picture; a null small icon is
    // replaced below by the stock application icon.
    m_trayIcon = loadIconFile(settings.iconPath, GetSystemMetrics(SM_CXSMICON));
    m_picture = loadIconFile(settings.iconPath, GetSystemMetrics(SM_CXICON));
    m_identity = TrayIconIdentity{window, settings.guid, settings.applicationName,
                                  m_trayIcon != nullptr ? m_trayIcon : LoadIconW(nullptr, IDI_APPLICATION)};
    if (!addIcon(trayIconData(m_identity))) {
        // The error code is read before close(), whose DestroyWindow and DestroyIcon calls could
        // overwrite the last error.
        const std::string error = failure("Shell_NotifyIconW(NIM_ADD)", GetLastError());
        close();
        return error;
    }
    // The callback is stored only after every step succeeded, so a failed open leaves none.
    m_onClick = std::move(onClick);
    return std::nullopt;
}

std::optional<std::string> TrayToasts::show(std::wstring_view title, std::wstring_view body) {
    if (!m_iconAdded)
        return std::string("the notification area icon is not open");
    NOTIFYICONDATAW data = toastData(m_identity, title, body, m_picture);
    if (m_calls.notifyIcon(NIM_MODIFY, &data))
        return std::nullopt;
    // A restarted shell has forgotten its icons: the icon comes back with the toast on it.
    if (addIcon(data))
        return std::nullopt;
    // The code reported is the one left by the re-add attempt, the last shell call.
    return failure("Shell_NotifyIconW(NIM_MODIFY)", GetLastError());
}

// Each part is checked before it is undone, so a second call, or the destructor after a failed
// open, does nothing more.
void TrayToasts::close() {
    if (m_iconAdded) {
        NOTIFYICONDATAW data = trayIconData(m_identity);
        m_calls.notifyIcon(NIM_DELETE, &data);
        m_iconAdded = false;
    }
    if (m_identity.window != nullptr)
        DestroyWindow(m_identity.window);
    // The stock icon in m_identity is shared and never destroyed.
    if (m_trayIcon != nullptr)
        DestroyIcon(m_trayIcon);
    if (m_picture != nullptr)
        DestroyIcon(m_picture);
    // The handles are cleared so that a later close() does not destroy them a second time.
    m_trayIcon = nullptr;
    m_picture = nullptr;
    m_identity = TrayIconIdentity{};
    m_onClick = nullptr;
}

bool TrayToasts::addIcon(NOTIFYICONDATAW data) {
    // An icon with this GUID left behind by a copy that ended without removing it refuses the add; it is
    // removed and the add tried once more.
    if (!m_calls.notifyIcon(NIM_ADD, &data)) {
        m_calls.notifyIcon(NIM_DELETE, &data);
        if (!m_calls.notifyIcon(NIM_ADD, &data))
            return false;
    }
    // The flag is set before NIM_SETVERSION, whose result is ignored, so close() still removes an
    // icon whose version call failed.
    m_iconAdded = true;
    m_calls.notifyIcon(NIM_SETVERSION, &data);
    return true;
}

void TrayToasts::reportClick() {
    // A copy: the callback may close this object.
    if (ClickCallback callback = m_onClick)
        callback();
}

bool TrayToasts::registerWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TrayToasts::windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = windowClassName;
    // A class left registered by an earlier open() in this process counts as success.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

LRESULT CALLBACK TrayToasts::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE arrives inside CreateWindowExW, so the pointer is stored before that call
    // returns to open().
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    } else if (message == trayCallbackMessage) {
        auto* self = reinterpret_cast<TrayToasts*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && isToastClick(lParam))
            self->reportClick();
        // Tray messages are answered here and never reach DefWindowProcW.
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace wincore
