/*
 * A page frame titled "Notifications" with a back button and no content of its own.
 */
#include "view/screens/notifications/standalone_notifications_page.h"

StandaloneNotificationsPage::StandaloneNotificationsPage(QWidget* parent)
    : PageFrame(Options().titled(tr("Notifications")).withBackButton(), parent) {
    setObjectName(QStringLiteral("standaloneNotificationsPage"));
}
