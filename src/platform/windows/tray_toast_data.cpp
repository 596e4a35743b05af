/*
 * Builds the NOTIFYICONDATAW records for the tray icon and its toasts from plain values. Helpers
 * parse the icon's GUID text and copy strings into the record's fixed-size fields. toastData
 * starts from trayIconData's record and adds the toast flag, the texts and the picture.
 */
#include "platform/windows/tray_toast_data.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace wincore {

namespace {

// Returns -1 for anything but a hex digit, in either case.
int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

} // namespace

std::optional<GUID> parseGuid(std::wstring_view text) {
    // Braces are dropped only as a matched pair around the 36-character form.
    if (text.size() == 38 && text.front() == L'{' && text.back() == L'}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return std::nullopt;
    // Groups of 8-4-4-4-12 digits; every group has an even length, so pairs never straddle a dash.
    std::array<std::uint32_t, 16> bytes{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        // These are the dash positions in the 36-character form; every other position starts a
        // two-digit byte, giving 16 bytes.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != L'-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[count++] = static_cast<std::uint32_t>(high * 16 + low);
        i += 2;
    }
    GUID guid{};
    // The first eight bytes fill the three leading fields big-endian, e.g. text starting 6f0c7a52
    // gives Data1 0x6f0c7a52; the last eight go to Data4 in order.
    guid.Data1 = static_cast<unsigned long>(bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
    guid.Data2 = static_cast<unsigned short>(bytes[4] << 8 | bytes[5]);
    guid.Data3 = static_cast<unsigned short>(bytes[6] << 8 | bytes[7]);
    for (std::size_t i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<unsigned char>(bytes[8 + i]);
    return guid;
}

void copyTruncated(wchar_t* field, std::size_t capacity, std::wstring_view text) {
    if (capacity == 0)
        return;
    std::size_t length = std::min(text.size(), capacity - 1);
    // Backs off one character when the cut would leave a high surrogate without its low half, e.g.
    // capacity 4 with a pair at indexes 2 and 3 keeps 2 characters.
    if (length < text.size() && length > 0 && IS_HIGH_SURROGATE(text[length - 1]))
        --length;
    text.copy(field, length);
    field[length] = L'\0';
}

NOTIFYICONDATAW trayIconData(const TrayIconIdentity& identity) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = identity.window;
    data.uID = trayIconId;
    // NIF_SHOWTIP: with the newer behaviour the shell shows the tooltip only when asked to.
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP | NIF_GUID;
    data.uCallbackMessage = trayCallbackMessage;
    data.hIcon = identity.icon;
    copyTruncated(data.szTip, identity.tip);
    data.guidItem = identity.guid;
    // Read by NIM_SETVERSION: events in the low word of the callback parameter.
    data.uVersion = NOTIFYICON_VERSION_4;
    return data;
}

NOTIFYICONDATAW toastData(const TrayIconIdentity& identity, std::wstring_view title, std::wstring_view body,
                          HICON picture) {
    NOTIFYICONDATAW data = trayIconData(identity);
    data.uFlags |= NIF_INFO;
    copyTruncated(data.szInfoTitle, title);
    copyTruncated(data.szInfo, body.empty() ? std::wstring_view(L" ") : body);
    // A picture asks for a large user icon; without one the toast shows no icon.
    data.dwInfoFlags = picture != nullptr ? NIIF_USER | NIIF_LARGE_ICON : NIIF_NONE;
    data.hBalloonIcon = picture;
    return data;
}

} // namespace wincore
