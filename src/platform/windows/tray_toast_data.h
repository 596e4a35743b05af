#pragma once
// What the notification area is told about the client's icon and its toasts: the NOTIFYICONDATAW records for
// Shell_NotifyIconW, built from plain values so they can be checked without the shell.

#include <windows.h>

#include <shellapi.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wincore {

/// The message the shell posts to the hidden window about the icon and its toasts.
inline constexpr UINT trayCallbackMessage = WM_APP + 1;
/// The icon's number beside its GUID, for shells that ignore the GUID.
inline constexpr UINT trayIconId = 1;

/// A GUID written as "6f0c7a52-3d8e-4b1a-9c47-2e5d8b13a9f4", with or without braces; nullopt for anything else.
std::optional<GUID> parseGuid(std::wstring_view text);

/// Copies `text` into a fixed-size text field: cut to leave room for the terminator, and never between the two
/// halves of a surrogate pair.
void copyTruncated(wchar_t* field, std::size_t capacity, std::wstring_view text);
template <std::size_t N> void copyTruncated(wchar_t (&field)[N], std::wstring_view text) {
    copyTruncated(field, N, text);
}

/// Who the icon is: the window told about clicks, the GUID the shell knows it by, its tooltip and its picture.
struct TrayIconIdentity {
    HWND window = nullptr;
    GUID guid{};
    std::wstring tip;
    HICON icon = nullptr;
};

/// The record that adds the icon: callback message, picture, tooltip, GUID and the shell behaviour asked for.
NOTIFYICONDATAW trayIconData(const TrayIconIdentity& identity);

/// The icon's record with a toast on it. `picture` may be null: the toast then shows its text only. An empty
/// body is sent as a space, because the shell takes an empty text as "hide the toast".
NOTIFYICONDATAW toastData(const TrayIconIdentity& identity, std::wstring_view title, std::wstring_view body,
                          HICON picture);

/// Whether a callback message reports a click on a toast. With the shell behaviour asked for, the event is in
/// the low word.
constexpr bool isToastClick(LPARAM callbackParameter) {
    return (callbackParameter & 0xFFFF) == NIN_BALLOONUSERCLICK;
}

} // namespace wincore
