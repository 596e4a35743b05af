#pragma once
// Puts the inbox's notifications on the desktop through the system facility and hands a clicked toast's
// payload to the tap handler that start-up installs. init() runs once per process; when it fails, the next
// show() tries again. Failures are logged and never reach the caller.

#include "platform/desktop_notifications.h"
#include "service/desktop_notifier.h"

#include <QObject>
#include <QPointer>

#include <functional>

class DependencyRegistry;
class Environment;
class FileSystem;
struct PlatformServices;

class DesktopNotifierImpl : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    using TapHandler = std::function<void(const QString& payload)>;

    static inline const QString applicationName = QStringLiteral("KorvaneVPN");
    static inline const QString applicationUserModelId = QStringLiteral("KorvaneVPN.KorvaneVPN");

    DesktopNotifierImpl(DesktopNotifications& facility, FileSystem& files, Environment& environment,
                        QObject* parent = nullptr);

    /// The two channels start-up declares where the platform has channels.
    static QList<NotificationChannel> channels();
    /// The registry's facility; the system's one, registered now, when a test has not put its own there.
    static DesktopNotifications& facilityIn(DependencyRegistry& registry);
    /// The registry's notifier, built over the facility and registered now when there is none yet.
    static DesktopNotifierImpl& instanceIn(DependencyRegistry& registry, PlatformServices& services);

    /// The settings handed to the facility; the icon only when its file exists.
    DesktopNotificationSettings settings() const;

    void setTapHandler(TapHandler handler) { m_tapHandler = std::move(handler); }
    bool isInitialised() const { return m_initialised; }

    QCoro::Task<> init();
    QCoro::Task<> show(int id, QString title, QString body, QString payload) override;

private:
    void onClick(const QString& payload);

    DesktopNotifications& m_facility;
    FileSystem& m_files;
    Environment& m_environment;
    TapHandler m_tapHandler;
    bool m_initialised = false;
};
