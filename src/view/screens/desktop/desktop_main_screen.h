#pragma once
// The main window's content once the user is in: the sidebar on the left and the selected page beside it.
// A page is built the first time it is selected (the VPN page with the screen) and then lives as long as the screen
// does; only the selected one is visible.
// The sidebar is wide while the user wants it and the window is wider than 800; the toggle shows only then.
// While the screen exists it is where a clicked desktop notification lands (its "Notifications" page).

#include "view/screens/desktop/main_pages.h"

#include <QColor>
#include <QWidget>

#include <array>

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
    /// Null while the page has not been selected yet.
    QWidget* page(MainPage page) const;
    MainSidebar* sidebar() const { return m_sidebar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* builtPage(MainPage page);
    void toggleSidebar();
    void updateLook();
    void takeNotificationsHandOff();
    void releaseNotificationsHandOff();

    ThemeController& m_theme;
    NotificationInbox& m_inbox;
    NotificationsRouting& m_routing;
    MainSidebar* m_sidebar;
    QStackedWidget* m_pages;
    MainPageBuilder m_builder;
    MainPageCallbacks m_callbacks;
    std::array<QWidget*, mainPageCount> m_built{};
    QColor m_pagesBackground;
    MainPage m_selected = MainPage::Vpn;
    bool m_expanded = true;
};
