#pragma once
// The client's icon in the notification area and the toasts shown on it. A hidden message-only window receives
// the shell's reports and passes a click on a toast to a callback. Each toast replaces the one before, so a
// click is always on the latest. The icon is removed when the object goes away.
// Used from one thread, whose message loop delivers the shell's reports.

#include "platform/windows/tray_toast_data.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wincore {

struct TrayToastSettings {
    /// The icon's tooltip.
    std::wstring applicationName;
    /// The process's explicit application user model id, under which Windows groups its toasts.
    std::wstring applicationUserModelId;
    /// The shell remembers the icon by this GUID; it stays the same from release to release.
    GUID guid{};
    /// Picture of the icon and the toasts. Empty or unreadable: the stock application icon in the notification
    /// area and toasts without a picture.
    std::wstring iconPath;
};

/// The shell functions used, replaceable so the records sent and the shell's refusals can be checked.
struct TrayShellCalls {
    BOOL(WINAPI* notifyIcon)(DWORD message, PNOTIFYICONDATAW data);
    HRESULT(WINAPI* setAppUserModelId)(PCWSTR appId);
};
TrayShellCalls systemTrayShellCalls();

class TrayToasts {
public:
    using ClickCallback = std::function<void()>;

    explicit TrayToasts(TrayShellCalls calls = systemTrayShellCalls());
    ~TrayToasts();
    TrayToasts(const TrayToasts&) = delete;
    TrayToasts& operator=(const TrayToasts&) = delete;

    /// Names the process, creates the hidden window and adds the icon; an open icon is closed first. Nothing on
    /// success, else what failed (and nothing is left open).
    std::optional<std::string> open(const TrayToastSettings& settings, ClickCallback onClick);
    /// Nothing on success, else what failed.
    std::optional<std::string> show(std::wstring_view title, std::wstring_view body);
    /// Removes the icon and the window.
    void close();

    bool isOpen() const { return m_iconAdded; }
    HWND window() const { return m_identity.window; }
    bool hasPicture() const { return m_picture != nullptr; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static bool registerWindowClass();
    bool addIcon(NOTIFYICONDATAW data);
    void reportClick();

    TrayShellCalls m_calls;
    TrayIconIdentity m_identity;
    HICON m_trayIcon = nullptr;
    HICON m_picture = nullptr;
    bool m_iconAdded = false;
    ClickCallback m_onClick;
};

} // namespace wincore
