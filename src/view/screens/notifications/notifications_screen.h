#pragma once
// The notifications page: the inbox's history newest first, unread entries marked with a dot, "Mark all read"
// while anything is unread, and a refresh that also works on an empty list. A click marks the entry read and
// opens its link when that is a web address. Embedded in the main window it has no back button; the stand-alone
// page (pushed when a desktop notification is clicked without a main window) has one. The page keeps no
// notifications of its own: it shows the inbox.

#include "view/widgets/page_frame.h"

#include <QCoroTask>

class Clock;
class NotificationInbox;
class NotificationListModel;
class QLabel;
class QListView;
class EmptyState;
class QStackedWidget;
class QToolButton;
class Spinner;
class UrlLauncher;

class NotificationsScreen : public PageFrame {
    Q_OBJECT
public:
    NotificationsScreen(NotificationInbox& inbox, Clock& clock, UrlLauncher& links, bool embedded,
                        QWidget* parent = nullptr);

    bool isEmbedded() const { return m_embedded; }
    QListView* list() const { return m_list; }
    /// The pull-to-refresh of touch screens: reloads the history while the refresh spinner turns.
    QCoro::Task<> refresh();
    /// A click on the entry in `row`.
    void open(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void applyTheme(const Theme& theme) override;

private:
    void updateBody();
    void updateMarkAllRead();

    NotificationInbox& m_inbox;
    UrlLauncher& m_links;
    const bool m_embedded;
    bool m_shownOnce = false;
    bool m_refreshing = false;
    NotificationListModel* m_model;
    QToolButton* m_refresh;
    Spinner* m_refreshSpinner;
    QToolButton* m_markAllRead;
    QStackedWidget* m_body;
    EmptyState* m_empty;
    QListView* m_list;
};
