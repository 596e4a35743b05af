#pragma once
// Opens the notifications page from outside the page tree (a click on a desktop notification). While the main
// screen shows, its page opener switches to its "Notifications" page; a request that comes earlier (splash,
// sign-in, PIN) is remembered and carried out once the main screen is ready. Without a main screen the page is
// pushed on its own, never twice in a row. One instance per registry.

#include <QObject>

#include <functional>

class NotificationsRouting : public QObject {
    Q_OBJECT
public:
    /// The instance of the current registry, created there on first use.
    static NotificationsRouting& instance();

    /// The main screen is ready; `opener` switches it to its notifications page.
    void attachMainScreen(const QObject* screen, std::function<void()> opener);
    /// Clears the ready flag and the opener, unless a newer main screen has taken over meanwhile (a replaced
    /// main screen goes away after its successor was built).
    void detachMainScreen(const QObject* screen);
    bool isMainScreenReady() const { return m_mainScreenReady; }
    bool hasPageOpener() const { return static_cast<bool>(m_pageOpener); }
    bool isOpenPending() const { return m_openPending; }

    /// Opens the page now when the main screen is ready, else remembers the request.
    void requestOpenNotifications();
    /// Carries out a remembered request once the events now queued (the next frame) have been handled.
    void consumePendingNotificationsOpen();
    void openNotificationsScreen();

private:
    void pushStandalonePage();

    const QObject* m_mainScreen = nullptr;
    bool m_mainScreenReady = false;
    std::function<void()> m_pageOpener;
    bool m_openPending = false;
};
