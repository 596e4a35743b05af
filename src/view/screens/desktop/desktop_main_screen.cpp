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

    QPointer<DesktopMainScreen> self(this);
    const MainPageCallbacks callbacks{[self] {
        if (self)
            self->selectTab(MainPage::Vpn);
    }};
    for (const NavigationItem& item : navigationItems()) {
        QWidget* built = builder(item.page, callbacks);
        built->setObjectName(built->objectName().isEmpty() ? QStringLiteral("page_") + item.label
                                                           : built->objectName());
        m_pages->addWidget(built);
    }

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

    m_pages->setCurrentIndex(pageIndex(m_selected));
    m_sidebar->setSelected(m_selected);
    updateLook();
    takeNotificationsHandOff();
}

DesktopMainScreen::~DesktopMainScreen() {
    releaseNotificationsHandOff();
}

QWidget* DesktopMainScreen::page(MainPage which) const {
    return m_pages->widget(pageIndex(which));
}

void DesktopMainScreen::selectTab(MainPage which) {
    m_selected = which;
    m_pages->setCurrentIndex(pageIndex(which));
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
    const bool roomy = window()->width() > narrowWindowWidth;
    m_sidebar->setLook(m_expanded && roomy, roomy, theme);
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
    m_routing.attachMainScreen(this, [self] {
        if (self)
            self->selectTab(MainPage::Notifications);
    });
    m_routing.consumePendingNotificationsOpen();
}

void DesktopMainScreen::releaseNotificationsHandOff() {
    m_routing.detachMainScreen(this);
}
