/*
 * Joins the sidebar to a stack of pages that the injected builder makes on demand. Sidebar clicks
 * reach selectTab, which builds the page if needed, shows it and marks its entry. Theme changes,
 * resizes and each show all go through updateLook, which sets the sidebar's look and restyles the
 * stack only when the background colour changes. From construction until destruction the
 * notifications routing holds a callback into this screen, guarded by a QPointer.
 */
#include "view/screens/desktop/desktop_main_screen.h"

#include "view/theme/theme_controller.h"
#include "service/notification_inbox.h"
#include "view/screens/desktop/main_sidebar.h"
#include "view/screens/notifications/notifications_routing.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>

DesktopMainScreen::DesktopMainScreen(ThemeController& theme, NotificationInbox& inbox, NotificationsRouting& routing,
                                     MainPageBuilder builder, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_inbox(inbox), m_routing(routing), m_sidebar(new MainSidebar(this)),
      m_pages(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("desktopMainScreen"));
    m_pages->setObjectName(QStringLiteral("mainPages"));
    m_pages->setAttribute(Qt::WA_StyledBackground);

    // The callback handed to the pages may run after the screen is gone; the QPointer is then null
    // and the call is skipped.
    QPointer<DesktopMainScreen> self(this);
    // Assigned before builtPage runs further down, because builtPage calls it.
    m_builder = std::move(builder);
    m_callbacks.showVpnPage = [self] {
        if (self)
            self->selectTab(MainPage::Vpn);
    };

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sidebar);
    layout->addWidget(m_pages, 1);

    connect(m_sidebar, &MainSidebar::pageClicked, this, &DesktopMainScreen::selectTab);
    connect(m_sidebar, &MainSidebar::toggleClicked, this, &DesktopMainScreen::toggleSidebar);
    connect(&m_theme, &ThemeController::darkModeChanged, this, &DesktopMainScreen::updateLook);
    connect(&m_inbox, &NotificationInbox::unreadCountChanged, this,
            [this] { m_sidebar->setUnreadCount(m_inbox.unreadCount()); });
    m_sidebar->setUnreadCount(m_inbox.unreadCount());

    // m_selected starts as Vpn, so the VPN page is built here and the stack never shows empty.
    m_pages->setCurrentWidget(builtPage(m_selected));
    m_sidebar->setSelected(m_selected);
    updateLook();
    takeNotificationsHandOff();
}

DesktopMainScreen::~DesktopMainScreen() {
    releaseNotificationsHandOff();
}

QWidget* DesktopMainScreen::page(MainPage which) const {
    // Only reads the slot and never builds, unlike builtPage.
    return m_built.at(size_t(pageIndex(which)));
}

// A page the user never opens costs neither its build nor its memory (the servers list, the settings rows, ...).
QWidget* DesktopMainScreen::builtPage(MainPage which) {
    // A reference into the array, so the assignment below stores the new page in its slot and
    // later calls find it there.
    QWidget*& built = m_built.at(size_t(pageIndex(which)));
    if (!built) {
        built = m_builder(which, m_callbacks);
        // A builder that set no name gets one from the untranslated label, e.g. Servers gives
        // "page_Servers".
        if (built->objectName().isEmpty())
            built->setObjectName(QStringLiteral("page_") + navigationItems().at(pageIndex(which)).label);
        // The stack now holds the page, so the page lives as long as the screen does.
        m_pages->addWidget(built);
    }
    return built;
}

void DesktopMainScreen::selectTab(MainPage which) {
    m_selected = which;
    m_pages->setCurrentWidget(builtPage(which));
    m_sidebar->setSelected(which);
    // Every selection reloads, also when the page already shows: the user expects a fresh list.
    if (which == MainPage::Notifications)
        m_inbox.loadHistory();
}

void DesktopMainScreen::toggleSidebar() {
    m_expanded = !m_expanded;
    updateLook();
}

void DesktopMainScreen::updateLook() {
    const Theme& theme = m_theme.theme();
    // At exactly 800 the window counts as narrow. m_expanded is kept apart from this, so widening
    // the window again brings back the user's own choice.
    const bool roomy = window()->width() > narrowWindowWidth;
    m_sidebar->setLook(m_expanded && roomy, roomy, theme);
    // A new sheet re-polishes every page below it: only a change of colour is worth that, not every resize.
    if (m_pagesBackground == theme.mainBackground)
        return;
    m_pagesBackground = theme.mainBackground;
    m_pages->setStyleSheet(
        QStringLiteral("QStackedWidget#mainPages { background-color: %1; }").arg(theme.mainBackground.name()));
}

void DesktopMainScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLook();
}

void DesktopMainScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateLook();
}

void DesktopMainScreen::takeNotificationsHandOff() {
    QPointer<DesktopMainScreen> self(this);
    // Lets a clicked notification select the Notifications page; the QPointer skips the call once
    // the screen is destroyed.
    m_routing.attachMainScreen(this, [self] {
        if (self)
            self->selectTab(MainPage::Notifications);
    });
    // Runs after the attach, so anything it triggers finds this screen's callback already in
    // place.
    m_routing.consumePendingNotificationsOpen();
}

void DesktopMainScreen::releaseNotificationsHandOff() {
    // Called from the destructor so the routing lets go of this screen before it is deleted.
    m_routing.detachMainScreen(this);
}
