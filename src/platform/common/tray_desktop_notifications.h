#pragma once
// DesktopNotifications shown as messages on the client's one tray icon. On Windows a toast belongs to an icon in
// the notification area: the tray's icon carries them, so the client never shows a second icon of its own. There
// are no notification channels there, and each message replaces the one before, so a click is always on the latest.

#include "platform/desktop_notifications.h"
#include "platform/system_tray.h"

#include <QIcon>
#include <QObject>

class TrayDesktopNotifications final : public QObject, public DesktopNotifications {
public:
    /// Names the process for the system, which groups its notifications under that id; an error text on failure.
    using ProcessNaming = std::function<std::optional<QString>(const QString& applicationUserModelId)>;

    TrayDesktopNotifications(SystemTray& tray, ProcessNaming nameProcess);

    bool supportsChannels() const override { return false; }
    QCoro::Task<std::optional<QString>> declareChannels(QList<NotificationChannel>) override { co_return std::nullopt; }
    QCoro::Task<NotificationSetupResult> initialize(DesktopNotificationSettings settings,
                                                    ClickHandler onClick) override;
    /// Refused while the icon is not shown (nobody signed in): a message cannot appear without it.
    QCoro::Task<std::optional<QString>> show(int id, QString title, QString body, QString payload) override;

private:
    SystemTray& m_tray;
    ProcessNaming m_nameProcess;
    QIcon m_picture;
    ClickHandler m_onClick;
    QString m_latestPayload;
};
