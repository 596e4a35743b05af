/*
 * Serves a request to show notifications in one of three ways: through the opener of the attached
 * main screen, by deferring it until a main screen is ready, or by pushing the stand-alone page on
 * the app navigator. A deferred request stays pending until consumePendingNotificationsOpen is
 * called; attaching alone does not carry it out.
 */
#include "view/screens/notifications/notifications_routing.h"

#include "view/navigation/navigator.h"
#include "core/dependency_registry.h"
#include "view/screens/notifications/notifications_routes.h"
#include "view/screens/notifications/notifications_screen.h"

#include <QMetaObject>

NotificationsRouting& NotificationsRouting::instance() {
    DependencyRegistry* registry = DependencyRegistry::current();
    if (!registry) {
        // With no registry, one function-local object serves every caller for the rest of the
        // program.
        static NotificationsRouting detached;
        return detached;
    }
    if (NotificationsRouting* routing = registry->find<NotificationsRouting>())
        return *routing;
    // It is created and stored on the first lookup, so later calls in the same registry find the
    // same object.
    return registry->put(std::make_unique<NotificationsRouting>(), true);
}

void NotificationsRouting::attachMainScreen(const QObject* screen, std::function<void()> opener) {
    m_mainScreen = screen;
    m_mainScreenReady = true;
    m_pageOpener = std::move(opener);
}

void NotificationsRouting::detachMainScreen(const QObject* screen) {
    // A detach from a screen that is not the one attached last changes nothing, so the newer
    // screen keeps its opener.
    if (screen != m_mainScreen)
        return;
    m_mainScreen = nullptr;
    m_mainScreenReady = false;
    m_pageOpener = nullptr;
}

void NotificationsRouting::requestOpenNotifications() {
    if (m_mainScreenReady)
        openNotificationsScreen();
    else
        m_openPending = true;
}

void NotificationsRouting::consumePendingNotificationsOpen() {
    if (!m_openPending)
        return;
    // The flag is cleared before the queued call, so a second consume does nothing. The open runs
    // after the events already queued have been handled.
    m_openPending = false;
    QMetaObject::invokeMethod(this, &NotificationsRouting::openNotificationsScreen, Qt::QueuedConnection);
}

void NotificationsRouting::openNotificationsScreen() {
    if (m_pageOpener) {
        m_pageOpener();
        return;
    }
    pushStandalonePage();
}

void NotificationsRouting::pushStandalonePage() {
    Navigator* navigator = appNavigatorKey.navigator();
    // Without a navigator the request is dropped.
    if (!navigator)
        return;
    // Nothing is pushed while the top page is a non-embedded notifications screen.
    if (const auto* top = qobject_cast<const NotificationsScreen*>(navigator->top()); top && !top->isEmbedded())
        return;
    navigator->push(NotificationsRoutes::standalonePage());
}
