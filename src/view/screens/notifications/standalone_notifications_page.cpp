#include "view/screens/notifications/standalone_notifications_page.h"

#include "controller/theme_controller.h"
#include "utils/app_navigator.h"
#include "utils/icon.h"
#include "utils/my_font.h"
#include "view/screens/desktop/placeholder_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

StandaloneNotificationsPage::StandaloneNotificationsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("standaloneNotificationsPage"));
    setProperty("kind", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    const Theme& theme = ThemeController::current();

    auto* topBar = new QWidget(this);
    topBar->setProperty("kind", QStringLiteral("topBar"));
    topBar->setAttribute(Qt::WA_StyledBackground);
    auto* back = new QToolButton(topBar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(Icon::icon(QStringLiteral("arrow_back"), theme.topBarForeground));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->remove(this);
    });
    auto* title = new QLabel(QStringLiteral("Notifications"), topBar);
    title->setFont(MyFont::outfitBold(20));
    auto* bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(8, 8, 16, 8);
    bar->addWidget(back);
    bar->addWidget(title, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(new PlaceholderPage(QStringLiteral("Notifications"), this), 1);
}
