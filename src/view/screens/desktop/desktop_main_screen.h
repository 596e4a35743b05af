#pragma once
// The main window's content once the user is in: the sidebar on the left and the selected page beside it.
// All six pages are built with the screen and live as long as it does; only the selected one is visible.
// The sidebar is wide while the user wants it and the window is wider than 800; the toggle shows only then.
// While the screen exists it is where a clicked desktop notification lands (its "Notifications" page).

#include "view/screens/desktop/main_pages.h"

#include <QWidget>

class MainSidebar;
class NotificationInbox;
class NotificationsRouting;
class QStackedWidget;
class ThemeController;

class DesktopMainScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int narrowWindowWidth = 800;

    DesktopMainScreen(ThemeController& theme, NotificationInbox& inbox, NotificationsRouting& routing,
                      MainPageBuilder builder = buildMainPage, QWidget* parent = nullptr);
    ~DesktopMainScreen() override;

    void selectTab(MainPage page);
    MainPage selectedPage() const { return m_selected; }
    QWidget* page(MainPage page) const;
    MainSidebar* sidebar() const { return m_sidebar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void toggleSidebar();
    void updateLook();
    void takeNotificationsHandOff();
    void releaseNotificationsHandOff();

    ThemeController& m_theme;
    NotificationInbox& m_inbox;
    NotificationsRouting& m_routing;
    MainSidebar* m_sidebar;
    QStackedWidget* m_pages;
    MainPage m_selected = MainPage::Vpn;
    bool m_expanded = true;
};
