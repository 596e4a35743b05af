#pragma once
// Pictures for the notification area icon and its toasts, loaded from a file at the size the shell draws them.

#include <windows.h>

#include <string>

namespace wincore {

/// An icon `size` pixels square from a PNG picture or a Windows icon file. Null when the path is empty or the
/// file is missing or unreadable. The caller destroys the icon with DestroyIcon.
HICON loadIconFile(const std::wstring& path, int size);

} // namespace wincore
