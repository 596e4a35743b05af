/*
 * Turns application state changes and window minimise or restore events into lifecycle reports,
 * and records on the Clock when the client first went to the background. A long enough return, or
 * any return from the tray, refreshes a signed-in account, checks a pending rotation and schedules
 * the PIN lock. build() sets up the theme controller, restarts itself on dark-mode changes, starts
 * the inbox and reapplies style, palette, font and style sheet. m_pinLockShowing is set when a
 * relock is scheduled and cleared when relock gives up or the lock page closes.
 */
#include "app_lifecycle.h"

#include "controller/app_context.h"
#include "storage/pref_keys.h"
#include "view/theme/theme_controller.h"
#include "main_window.h"
#include "controller/app_lifecycle_actions.h"
#include "service/notification_inbox.h"
#include "view/navigation/navigator.h"
#include "core/detached_task.h"
#include "core/log.h"
#include "view/style/text_styles.h"
#include "view/screens/desktop/desktop_splash_screen.h"
#include "view/screens/pin/pin_login_screen.h"
#include "view/screens/pin/pin_routes.h"

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

// Parented to the window, so it is destroyed with it; the event filter lets minimise and restore
// reach eventFilter as well as application state changes.
AppLifecycle::AppLifecycle(AppContext& context, MainWindow& app) : QObject(&app), m_context(context), m_app(app) {
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { handleLifecycle(reportFor(state)); });
    m_app.installEventFilter(this);
}

AppLifecycle::~AppLifecycle() {
    m_app.removeEventFilter(this);
}

// Any state value outside the four handled ones falls through to other, which handleLifecycle
// ignores.
LifecycleReport AppLifecycle::reportFor(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return LifecycleReport::resumed;
    case Qt::ApplicationInactive:
        return LifecycleReport::inactive;
    case Qt::ApplicationHidden:
        return LifecycleReport::hidden;
    case Qt::ApplicationSuspended:
        return LifecycleReport::paused;
    }
    return LifecycleReport::other;
}

bool AppLifecycle::eventFilter(QObject* watched, QEvent* event) {
    // A minimised window can still belong to the active application on some desktops; report it directly.
    if (watched == &m_app && event->type() == QEvent::WindowStateChange) {
        // A restore while the application is not active reports nothing here; the application
        // state change reports it later.
        if (m_app.isMinimized())
            handleLifecycle(LifecycleReport::hidden);
        else if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            handleLifecycle(LifecycleReport::resumed);
    }
    // The base result is returned, so the window still receives every event it filters.
    return QObject::eventFilter(watched, event);
}

void AppLifecycle::build() {
    DependencyRegistry& registry = m_context.registry;
    // Only created when absent, so each rebuild reuses the same controller.
    if (!registry.isRegistered<ThemeController>())
        registry.put(std::make_unique<ThemeController>(*m_context.preferences));
    ThemeController* theme = registry.find<ThemeController>();
    // build runs again on each darkModeChanged, so a theme controller is connected only once; a
    // different instance is connected anew.
    if (theme && theme != m_watchedTheme) {
        m_watchedTheme = theme;
        connect(theme, &ThemeController::darkModeChanged, this, &AppLifecycle::build);
    }
    try {
        if (auto* inbox = registry.find<NotificationInbox>())
            inbox->start();
    } catch (...) {
        // The shell comes up without the inbox.
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    applyTheme();
}

void AppLifecycle::applyTheme() {
    const Theme& theme = ThemeController::current();
    // The style is replaced only when it is not Fusion already, so a rebuild does not create a new
    // style object; palette, font and style sheet follow the current theme each time.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(theme.palette());
    QApplication::setFont(TextStyles::outfitRegular(14));
    qApp->setStyleSheet(theme.styleSheet());
}

void AppLifecycle::handleLifecycle(LifecycleReport report) {
    switch (report) {
    case LifecycleReport::inactive:
    case LifecycleReport::hidden:
    case LifecycleReport::paused:
        // Only the first report of an absence counts: inactive then hidden keeps the time of "inactive".
        if (!m_wentToBackground)
            m_backgroundedAt = m_context.services->clock->elapsedMs();
        m_wentToBackground = true;
        return;
    case LifecycleReport::resumed:
        // A resumed report without an earlier absence, such as a restore while already active,
        // does nothing.
        if (m_wentToBackground)
            onResumed();
        return;
    case LifecycleReport::other:
        return;
    }
}

void AppLifecycle::onResumed() {
    m_wentToBackground = false;
    // Without a recorded time the absence counts as long.
    if (m_backgroundedAt) {
        const qint64 away = m_context.services->clock->elapsedMs() - *m_backgroundedAt;
        m_backgroundedAt.reset();
        // Example: backgrounded at 10000 ms, resumed at 11200 ms gives 1200, below 1500, so
        // nothing happens; resumed at 11500 ms gives 1500 and welcomes back.
        if (away < shortAbsenceMs)
            return;
    }
    welcomeBack();
}

void AppLifecycle::returnFromTray() {
    m_wentToBackground = false;
    m_backgroundedAt.reset();
    welcomeBack();
}

void AppLifecycle::welcomeBack() {
    // The rotation check runs signed in or not; a relock is only scheduled when none is pending or
    // shown.
    if (signedIn())
        refreshSignedInUser();
    checkPendingRotation();
    if (!m_pinLockShowing)
        scheduleRelock();
}

void AppLifecycle::refreshSignedInUser() {
    try {
        auto* actions = m_context.registry.find<AppLifecycleActions>();
        // A failed or refused account refresh skips the inbox fetch, which is started detached and
        // not awaited.
        if (!actions || !actions->refreshAccount())
            return;
        if (auto* inbox = m_context.registry.find<NotificationInbox>())
            startDetached("Lifecycle", inbox->fetch());
    } catch (...) {
        // A failed refresh is silent; the next return tries again.
    }
}

void AppLifecycle::checkPendingRotation() {
    try {
        if (auto* actions = m_context.registry.find<AppLifecycleActions>())
            actions->checkPendingRotation();
    } catch (...) {
    }
}

void AppLifecycle::scheduleRelock() {
    Clock& clock = *m_context.services->clock;
    // Example: lock closed at 20000 ms, return at 22500 ms gives 2500, below 3000, so no relock.
    if (m_lastPinLockClosedAt && clock.elapsedMs() - *m_lastPinLockClosedAt < unlockGraceMs)
        return;
    const PreferenceStore& preferences = *m_context.preferences;
    if (preferences.readBool(PrefKey::skipPinCheck, false))
        return;
    if (!signedIn() || !preferences.readBool(PrefKey::isPinSet, false) ||
        !preferences.readBool(PrefKey::isPinEnabled, false))
        return;
    // Set before the timer, so a second return within the 300 ms delay schedules nothing more.
    m_pinLockShowing = true;
    clock.singleShot(Millis(relockDelayMs), this, [this] { relock(); });
}

namespace {

// The PIN is not asked for twice: a PIN screen is already in front, or the splash is, which leads to the PIN screen
// itself (a window hidden since start-up, or hidden again before the splash moved on).
bool pinScreenComesAnyway(const QWidget* top) {
    return qobject_cast<const PinLoginScreen*>(top) || qobject_cast<const DesktopSplashScreen*>(top);
}

} // namespace

void AppLifecycle::relock() {
    const PreferenceStore& preferences = *m_context.preferences;
    Navigator* navigator = appNavigatorKey.navigator();
    // Everything is checked again after the delay, since preferences or the page in front may have
    // changed; any refusal clears the flag so a later return can schedule again.
    if (_shouldSkipPinLock() || !preferences.readBool(PrefKey::isPinEnabled, false) ||
        !preferences.readBool(PrefKey::isPinSet, false) || !navigator || !navigator->hasPage() ||
        pinScreenComesAnyway(navigator->top())) {
        m_pinLockShowing = false;
        return;
    }
    QWidget* lock = m_lockPage ? m_lockPage() : PinRoutes::pinLock(PinLockMode::lock);
    // The close callback does nothing if this object is gone before the lock page closes.
    QPointer<AppLifecycle> self(this);
    navigator->pushDialogRoute(lock, [self] {
        if (!self)
            return;
        self->m_pinLockShowing = false;
        // This close time starts the grace period scheduleRelock checks.
        self->m_lastPinLockClosedAt = self->m_context.services->clock->elapsedMs();
    });
}

bool AppLifecycle::_shouldSkipPinLock() const {
    // An absent or false value does not skip the lock.
    return m_context.preferences->boolValue(PrefKey::skipPinCheck) == true;
}

bool AppLifecycle::signedIn() const {
    // Signed in means a non-empty bearer token; an absent token counts as empty.
    return !m_context.preferences->textValue(PrefKey::bearerToken).value_or(QString()).isEmpty();
}
