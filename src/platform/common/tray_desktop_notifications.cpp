/*
 * Shows desktop notifications as messages on the system tray icon. initialize checks that the tray
 * is available, names the process, loads the picture and installs a tray click handler. show
 * displays a message and records its payload, which that handler then forwards to onClick, so a
 * click reports the payload of the last successful show.
 */
#include "platform/common/tray_desktop_notifications.h"

#include <QPointer>

TrayDesktopNotifications::TrayDesktopNotifications(SystemTray& tray, ProcessNaming nameProcess)
    : m_tray(tray), m_nameProcess(std::move(nameProcess)) {}

QCoro::Task<NotificationSetupResult> TrayDesktopNotifications::initialize(DesktopNotificationSettings settings,
                                                                          ClickHandler onClick) {
    if (!m_tray.isAvailable())
        co_return NotificationSetupResult{false, {}};
    if (const std::optional<QString> error = m_nameProcess(settings.applicationUserModelId))
        co_return NotificationSetupResult{std::nullopt, *error};
    m_picture = settings.iconPath.isEmpty() ? QIcon() : QIcon(settings.iconPath);
    m_onClick = std::move(onClick);
    // The tray may outlive this object when the process ends.
    QPointer<TrayDesktopNotifications> self(this);
    // The handler reads m_latestPayload when the click happens, not when it is installed.
    m_tray.setMessageClickHandler([self] {
        if (self && self->m_onClick)
            self->m_onClick(self->m_latestPayload);
    });
    co_return NotificationSetupResult{true, {}};
}

QCoro::Task<std::optional<QString>> TrayDesktopNotifications::show(int, QString title, QString body, QString payload) {
    if (!m_tray.showMessage(title, body, m_picture))
        co_return QStringLiteral("the tray icon that carries notifications is not shown");
    // Stored only after the tray accepted the message, so a refused show leaves the earlier
    // payload for clicks.
    m_latestPayload = payload;
    co_return std::nullopt;
}
