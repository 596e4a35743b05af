#pragma once
// The notifications page on its own, over whatever screen shows, with a back button that pops it. Used when a
// notification is clicked while no main screen is there to switch to its own "Notifications" page.

#include "view/widgets/page_frame.h"

class StandaloneNotificationsPage : public PageFrame {
    Q_OBJECT
public:
    explicit StandaloneNotificationsPage(QWidget* parent = nullptr);
};
