#pragma once
// The operating system's desktop notification facility: toasts with a title, a text and a payload handed back
// when the user clicks one. Windows shows them on the tray icon, Linux through the freedesktop notification service;
// tests use a recorder. Every operation answers instead of throwing; errors come back as text for the log.

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

/// What the facility needs to know about the client before the first toast.
struct DesktopNotificationSettings {
    QString applicationName;
    QString applicationUserModelId;
    /// Absolute path of the toast picture; empty for none.
    QString iconPath;
};

/// A category of notifications the user can tune in the system settings, where the platform has such a thing.
struct NotificationChannel {
    enum class Importance { Default, High };
    QString key;
    QString name;
    QString description;
    Importance importance = Importance::Default;
};

/// The facility's answer to the settings: `accepted` holds its verdict when it gives one; `error` is set when
/// it failed.
struct NotificationSetupResult {
    std::optional<bool> accepted;
    QString error;
};

class DesktopNotifications {
public:
    using ClickHandler = std::function<void(const QString& payload)>;

    virtual ~DesktopNotifications() = default;

    /// False where the system has no notification channels; declareChannels is then never called.
    virtual bool supportsChannels() const = 0;
    /// Nothing on success, else the error.
    virtual QCoro::Task<std::optional<QString>> declareChannels(QList<NotificationChannel> channels) = 0;
    /// `onClick` receives the payload of a clicked toast, on the UI thread.
    virtual QCoro::Task<NotificationSetupResult> initialize(DesktopNotificationSettings settings,
                                                            ClickHandler onClick) = 0;
    /// Nothing on success, else the error. A toast shown again with the same `id` replaces the earlier one.
    virtual QCoro::Task<std::optional<QString>> show(int id, QString title, QString body, QString payload) = 0;
};

/// The facility of the OS the client runs on.
std::unique_ptr<DesktopNotifications> makeSystemDesktopNotifications();
