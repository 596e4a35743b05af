#pragma once
// The window's title bar follows the user's light or dark app mode.

#include <windows.h>

namespace wincore {

/// The desktop window manager's immersive dark mode attribute.
inline constexpr DWORD immersiveDarkModeAttribute = 20;

/// "AppsUseLightTheme" 0 means dark mode.
constexpr bool darkTitleBarFor(DWORD appsUseLightTheme) {
    return appsUseLightTheme == 0;
}

using SetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);

/// Reads the user's app mode and sets the attribute through `setAttribute` (the window manager's own setter by
/// default). When the mode cannot be read nothing is changed and the result is false.
bool applyTitleBarTheme(HWND window, SetWindowAttribute setAttribute);
bool applyTitleBarTheme(HWND window);

} // namespace wincore
