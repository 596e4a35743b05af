#pragma once
// Toasts through the freedesktop notification service (org.freedesktop.Notifications on the session bus).
// Every toast carries the "default" action, which the service invokes when the toast itself is clicked; the
// click is mapped back to the toast's payload. There are no channels on this platform.

#include "platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <memory>

class FreedesktopNotificationsProxy;

class FreedesktopNotifications : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    static constexpr int callLimitMs = 5000;

    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~FreedesktopNotifications() override;

    bool supportsChannels() const override { return false; }
    QCoro::Task<std::optional<QString>> declareChannels(QList<NotificationChannel> channels) override;
    QCoro::Task<NotificationSetupResult> initialize(DesktopNotificationSettings settings,
                                                    ClickHandler onClick) override;
    QCoro::Task<std::optional<QString>> show(int id, QString title, QString body, QString payload) override;

private:
    void onActionInvoked(uint serverId, const QString& actionKey);
    void onClosed(uint serverId);

    std::unique_ptr<FreedesktopNotificationsProxy> m_proxy;
    DesktopNotificationSettings m_settings;
    ClickHandler m_onClick;
    QHash<uint, QString> m_payloadByServerId;
    QHash<int, uint> m_serverIdByToastId;
};
