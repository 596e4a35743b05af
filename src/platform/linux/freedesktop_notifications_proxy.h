/*
 * Wraps the notification service's D-Bus interface at its well-known name and path. Each method
 * used gets one asynchronous call, so callers await a QDBusPendingCall instead of blocking. The
 * two signals carry the service's toast ids, the same ones Notify returns.
 */
#pragma once
// Typed access to org.freedesktop.Notifications. Declaring the service's signals here lets QtDBus relay them
// to ordinary Qt signals once something connects.

#include <QDBusAbstractInterface>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

class FreedesktopNotificationsProxy : public QDBusAbstractInterface {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const char* interfaceName = "org.freedesktop.Notifications";

    FreedesktopNotificationsProxy(const QDBusConnection& bus, QObject* parent = nullptr)
        : QDBusAbstractInterface(service, path, interfaceName, bus, parent) {}

    QDBusPendingCall getServerInformation() { return asyncCall(QStringLiteral("GetServerInformation")); }

    // Arguments follow the order of the service's Notify method. actions is a flat list of key and
    // label pairs, and the reply holds the toast's uint id.
    QDBusPendingCall notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                            const QString& body, const QStringList& actions, const QVariantMap& hints,
                            int expireTimeoutMs) {
        return asyncCall(QStringLiteral("Notify"), appName, replacesId, icon, summary, body, actions, hints,
                         expireTimeoutMs);
    }

signals:
    // These names must equal the D-Bus signal names exactly, because QtDBus matches them by name
    // when relaying.
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};
