/*
 * Builds the notifications page on a page frame. The top bar has a refresh button that gives way
 * to a spinner while a refresh runs, and a "Mark all read" link. A stacked body shows a loading
 * panel, an empty state or the card list. The list reads a model that follows the inbox, and inbox
 * signals choose the body page and the link's visibility. The history loads on first show.
 * Refresh, F5 and clicks start detached inbox tasks.
 */
#include "view/screens/notifications/notifications_screen.h"

#include "view/theme/theme_controller.h"
#include "platform/url_launcher.h"
#include "service/notification_inbox.h"
#include "core/detached_task.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/picture_cache.h"
#include "view/widgets/spinner.h"
#include "view/widgets/empty_state.h"
#include "view/screens/notifications/notification_card_delegate.h"
#include "view/screens/notifications/notification_entry.h"
#include "view/screens/notifications/notification_list_model.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The values follow the order in which widgets are added to m_body, so they serve as its indexes:
// 0 loading panel, 1 empty state, 2 list.
enum BodyPage { Loading, Empty, List };
}

namespace {
PageFrame::Options frameOptions(bool embedded) {
    PageFrame::Options options =
        PageFrame::Options().titled(QCoreApplication::translate("NotificationsScreen", "Notifications"));
    options.contentWidth(760).withInsets(QMargins(24, 8, 24, 0)).filling();
    // An embedded page gets the main background and a stand-alone page gets a back button; a page
    // never has both.
    return embedded ? options.onMainBackground() : options.withBackButton();
}
} // namespace

NotificationsScreen::NotificationsScreen(NotificationInbox& inbox, Clock& clock, UrlLauncher& links, bool embedded,
                                         QWidget* parent)
    : PageFrame(frameOptions(embedded), parent), m_inbox(inbox), m_links(links), m_embedded(embedded),
      m_model(new NotificationListModel(inbox, clock, this)) {
    setObjectName(embedded ? QStringLiteral("notificationsPage") : QStringLiteral("standaloneNotificationsPage"));

    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("refreshNotifications"));
    m_refresh->setIconSize(QSize(22, 22));
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setToolTip(tr("Refresh"));
    m_refresh->setAccessibleName(tr("Refresh notifications"));
    // refresh() returns a task, and startDetached lets the click handler return without waiting
    // for it.
    connect(m_refresh, &QToolButton::clicked, this, [this] { startDetached("Notifications", refresh()); });
    addTopBarAction(m_refresh);
    m_refreshSpinner = new Spinner(22, &Theme::accent, nullptr);
    m_refreshSpinner->setObjectName(QStringLiteral("refreshSpinner"));
    // Stays hidden until a refresh runs; refresh() swaps it with the button.
    m_refreshSpinner->hide();
    addTopBarAction(m_refreshSpinner);
    m_markAllRead = new QToolButton;
    m_markAllRead->setObjectName(QStringLiteral("markAllRead"));
    m_markAllRead->setText(tr("Mark all read"));
    m_markAllRead->setFont(TextStyles::outfitMedium(15));
    m_markAllRead->setProperty("kind", QStringLiteral("link"));
    m_markAllRead->setCursor(Qt::PointingHandCursor);
    connect(m_markAllRead, &QToolButton::clicked, this,
            [this] { startDetached("Notifications", m_inbox.markAllRead()); });
    addTopBarAction(m_markAllRead);

    m_body = new QStackedWidget(content());
    // Added first, so it is index Loading.
    m_body->addWidget(makeLoadingPanel(QStringLiteral("notificationsSpinner"), 120, m_body));
    m_empty = new EmptyState(QStringLiteral("bell_off"), tr("No notifications yet"), QStringLiteral("noNotifications"),
                             120, m_body);
    m_empty->setObjectName(QStringLiteral("notificationsEmpty"));
    // Index Empty.
    m_body->addWidget(m_empty);

    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("notificationList"));
    m_list->setModel(m_model);
    // The delegate is parented to the list and is given the list and the shared picture cache.
    m_list->setItemDelegate(new NotificationCardDelegate(*m_list, PictureCache::current(), m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Cards have different heights, so the list scrolls by pixel rather than by item.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Adjust lays the items out again when the view resizes, so cards follow the list's width.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { open(index.row()); });
    // Keyboard activation goes through the same open() as a mouse click.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) { open(index.row()); });
    // Index List.
    m_body->addWidget(m_list);

    column()->addWidget(m_body, 1);

    connect(&inbox, &NotificationInbox::historyChanged, this, &NotificationsScreen::updateBody);
    connect(&inbox, &NotificationInbox::historyLoadingChanged, this, &NotificationsScreen::updateBody);
    connect(&inbox, &NotificationInbox::unreadCountChanged, this, &NotificationsScreen::updateMarkAllRead);
    // Sets the body page and the link for the inbox's current state before any signal arrives.
    updateBody();
    updateMarkAllRead();
}

void NotificationsScreen::showEvent(QShowEvent* event) {
    PageFrame::showEvent(event);
    // Only the first show loads. After that the page follows the inbox signals.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    startDetached("Notifications", m_inbox.loadHistory());
}

QCoro::Task<> NotificationsScreen::refresh() {
    // A refresh already running makes later calls return at once, so repeated F5 presses do not
    // start more loads.
    if (m_refreshing)
        co_return;
    QPointer<NotificationsScreen> self(this);
    m_refreshing = true;
    m_refresh->hide();
    m_refreshSpinner->show();
    co_await m_inbox.loadHistory();
    // The page may be destroyed during the load. After the await, members are touched only if the
    // QPointer still points to it.
    if (!self)
        co_return;
    m_refreshing = false;
    m_refreshSpinner->hide();
    m_refresh->show();
}

void NotificationsScreen::open(int row) {
    const QJsonObject entry = m_model->entry(row);
    // An empty object means the row is out of range, so the click does nothing.
    if (entry.isEmpty())
        return;
    // The entry is marked read only when it has an id. Its link opens either way.
    if (const std::optional<qint64> id = NotificationInbox::idOf(entry))
        startDetached("Notifications", m_inbox.markRead(*id));
    if (const std::optional<QUrl> link = NotificationEntry::linkToOpen(entry))
        m_links.open(*link);
}

void NotificationsScreen::updateBody() {
    const bool empty = m_inbox.history().isEmpty();
    // Any entries show the list, even while a reload runs. An empty history shows the loading
    // panel while loading and the empty state otherwise.
    m_body->setCurrentIndex(!empty ? List : m_inbox.historyLoading() ? Loading : Empty);
}

void NotificationsScreen::updateMarkAllRead() {
    // Hidden when nothing is unread.
    m_markAllRead->setVisible(m_inbox.unreadCount() >= 1);
}

void NotificationsScreen::keyPressEvent(QKeyEvent* event) {
    // Accepts F5 and whatever key the platform binds to Refresh.
    if (event->key() == Qt::Key_F5 || event->matches(QKeySequence::Refresh)) {
        startDetached("Notifications", refresh());
        return;
    }
    PageFrame::keyPressEvent(event);
}

void NotificationsScreen::applyTheme(const Theme& theme) {
    PageFrame::applyTheme(theme);
    m_refresh->setIcon(Icon::icon(QStringLiteral("refresh"), theme.accent));
    m_empty->applyTheme(theme);
    // Repaints the cards so that they are drawn again under the new theme.
    m_list->viewport()->update();
}
