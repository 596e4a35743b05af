#pragma once
// The notifications page on its own, over whatever screen shows, with a back button that pops it. Used when a
// notification is clicked while no main screen is there to switch to its own "Notifications" page.

#include <QWidget>

class StandaloneNotificationsPage : public QWidget {
    Q_OBJECT
public:
    explicit StandaloneNotificationsPage(QWidget* parent = nullptr);
};
