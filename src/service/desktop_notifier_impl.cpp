/*
 * Hands the inbox's notifications to the system notification facility and routes clicks back to
 * the tap handler. The facility is set up lazily: show() runs init() until an init succeeds. The
 * settings come from the application directory and a check that the icon file exists. The registry
 * lookups keep one facility and one notifier for each registry.
 */
#include "service/desktop_notifier_impl.h"

#include "core/dependency_registry.h"
#include "platform/platform_services.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "core/log.h"

#include <QDir>

DesktopNotifierImpl::DesktopNotifierImpl(DesktopNotifications& facility, FileSystem& files, Environment& environment,
                                         QObject* parent)
    : QObject(parent), m_facility(facility), m_files(files), m_environment(environment) {}

// Two channels, one with high importance and one with default importance; their ids, names and
// descriptions are fixed text.
QList<NotificationChannel> DesktopNotifierImpl::channels() {
    return {
        {QStringLiteral("korvane_alerts"), QStringLiteral("Notifications"),
         QStringLiteral("Announcements and account updates"), NotificationChannel::Importance::High},
        {QStringLiteral("default_channel"), QStringLiteral("Push Notifications"),
         QStringLiteral("Notify updated news and information"), NotificationChannel::Importance::Default},
    };
}

DesktopNotifications& DesktopNotifierImpl::facilityIn(DependencyRegistry& registry) {
    if (DesktopNotifications* facility = registry.find<DesktopNotifications>())
        return *facility;
    return registry.put<DesktopNotifications>(makeSystemDesktopNotifications(), true);
}

// The facility is looked up or made first, so the new notifier is built over the registry's own
// facility.
DesktopNotifierImpl& DesktopNotifierImpl::instanceIn(DependencyRegistry& registry, PlatformServices& services) {
    if (DesktopNotifierImpl* notifier = registry.find<DesktopNotifierImpl>())
        return *notifier;
    DesktopNotifications& facility = facilityIn(registry);
    return registry.put(std::make_unique<DesktopNotifierImpl>(facility, *services.files, *services.environment), true);
}

DesktopNotificationSettings DesktopNotifierImpl::settings() const {
    // The packaged assets sit in data/app_assets beside the executable.
    const QString icon = QDir(m_environment.applicationDir())
                             .filePath(QStringLiteral("data/app_assets/assets/images/korvane_window.png"));
    return DesktopNotificationSettings{applicationName, applicationUserModelId,
                                       m_files.isFile(icon) ? QDir::toNativeSeparators(icon) : QString()};
}

QCoro::Task<> DesktopNotifierImpl::init() {
    // The object may be destroyed while the coroutine is suspended, so the QPointer is checked
    // after each co_await.
    QPointer<DesktopNotifierImpl> self(this);
    // Named rather than a temporary inside the co_await: GCC 12 mishandles non-trivial temporaries there.
    DesktopNotifications::ClickHandler onClicked = [self](const QString& payload) {
        // The click handler holds only the QPointer, so a click after destruction does nothing.
        if (self)
            self->onClick(payload);
    };
    DesktopNotificationSettings facilitySettings = settings();
    const NotificationSetupResult result =
        co_await m_facility.initialize(std::move(facilitySettings), std::move(onClicked));
    if (!self)
        co_return;
    // A failed setup leaves the notifier uninitialised, so the next show() tries init() again.
    if (!result.error.isEmpty()) {
        m_initialised = false;
        logEvent("DesktopNotifier", QStringLiteral("init failed: %1").arg(result.error));
        co_return;
    }
    // An answer that says neither yes nor no counts as accepted. An explicit refusal leaves it
    // uninitialised, and the next show() asks again.
    m_initialised = result.accepted.value_or(true);
}

QCoro::Task<> DesktopNotifierImpl::show(int id, QString title, QString body, QString payload) {
    QPointer<DesktopNotifierImpl> self(this);
    if (!m_initialised)
        co_await init();
    // Covers destruction during init() and an init that did not succeed: nothing is shown.
    if (!self || !m_initialised)
        co_return;
    const std::optional<QString> error =
        co_await m_facility.show(id, std::move(title), std::move(body), std::move(payload));
    // Failures end here in the log, as the interface requires.
    if (error)
        logEvent("DesktopNotifier", QStringLiteral("show failed: %1").arg(*error));
}

void DesktopNotifierImpl::onClick(const QString& payload) {
    // A click with no handler installed is dropped.
    if (m_tapHandler)
        m_tapHandler(payload);
}
