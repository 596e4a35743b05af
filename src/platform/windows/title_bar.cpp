/*
 * Sets the window's dark title bar attribute from the user's app theme value, through a setter
 * that can be replaced so the decision can be checked without the window manager.
 */
#include "platform/windows/title_bar.h"

#include "platform/windows/registry.h"

#include <dwmapi.h>

namespace wincore {

bool applyTitleBarTheme(HWND window, SetWindowAttribute setAttribute) {
    const auto lightTheme = readRegistryDword(appsUseLightThemeValue);
    if (!lightTheme)
        return false;
    const BOOL dark = darkTitleBarFor(*lightTheme) ? TRUE : FALSE;
    return SUCCEEDED(setAttribute(window, immersiveDarkModeAttribute, &dark, sizeof dark));
}

bool applyTitleBarTheme(HWND window) {
    return applyTitleBarTheme(window, &DwmSetWindowAttribute);
}

} // namespace wincore
