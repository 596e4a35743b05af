// Windows toasts go on the client's tray icon, the one icon it has in the notification area.

#include "platform/common/tray_desktop_notifications.h"

#include <windows.h>

#include <shobjidl.h>

std::unique_ptr<DesktopNotifications> makeSystemDesktopNotifications() {
    return std::make_unique<TrayDesktopNotifications>(
        SystemTray::current(), [](const QString& applicationUserModelId) -> std::optional<QString> {
            const HRESULT named =
                SetCurrentProcessExplicitAppUserModelID(reinterpret_cast<PCWSTR>(applicationUserModelId.utf16()));
            if (SUCCEEDED(named))
                return std::nullopt;
            return QStringLiteral("SetCurrentProcessExplicitAppUserModelID failed (0x%1)")
                .arg(static_cast<unsigned long>(named), 8, 16, QLatin1Char('0'));
        });
}
