// DesktopNotifications over the notification area's toasts. A desktop program has no notification channels
// on Windows, and each toast replaces the one before, so a click is always on the latest toast.

#include "platform/desktop_notifications.h"
#include "platform/windows/tray_toasts.h"

#include <QMetaObject>
#include <QObject>

namespace {

class WindowsDesktopNotifications final : public QObject, public DesktopNotifications {
public:
    bool supportsChannels() const override { return false; }

    QCoro::Task<std::optional<QString>> declareChannels(QList<NotificationChannel>) override { co_return std::nullopt; }

    QCoro::Task<NotificationSetupResult> initialize(DesktopNotificationSettings settings,
                                                    ClickHandler onClick) override {
        const std::optional<GUID> guid = wincore::parseGuid(settings.activationGuid.toStdWString());
        if (!guid)
            co_return NotificationSetupResult{std::nullopt, QStringLiteral("the activation GUID is not a GUID")};
        const wincore::TrayToastSettings trayToastSettings{settings.applicationName.toStdWString(),
                                                           settings.applicationUserModelId.toStdWString(), *guid,
                                                           settings.iconPath.toStdWString()};
        m_onClick = std::move(onClick);
        const std::optional<std::string> error = m_toasts.open(trayToastSettings, [this] { onToastClicked(); });
        if (error)
            co_return NotificationSetupResult{std::nullopt, QString::fromStdString(*error)};
        co_return NotificationSetupResult{true, {}};
    }

    QCoro::Task<std::optional<QString>> show(int, QString title, QString body, QString payload) override {
        const std::optional<std::string> error = m_toasts.show(title.toStdWString(), body.toStdWString());
        if (error)
            co_return QString::fromStdString(*error);
        m_latestPayload = payload;
        co_return std::nullopt;
    }

private:
    void onToastClicked() {
        // The shell's report arrives inside the native event dispatch; the handler runs from the event loop.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_onClick)
                    m_onClick(m_latestPayload);
            },
            Qt::QueuedConnection);
    }

    wincore::TrayToasts m_toasts;
    ClickHandler m_onClick;
    QString m_latestPayload;
};

} // namespace

std::unique_ptr<DesktopNotifications> makeSystemDesktopNotifications() {
    return std::make_unique<WindowsDesktopNotifications>();
}
