#pragma once
// The six pages of the main screen, in sidebar order, with their labels and icons. Each page is built by the
// routes file of its feature folder (see main_pages.cpp).

#include <QCoreApplication>
#include <QList>
#include <QString>

enum class MainPage { Vpn, Servers, Account, Products, Notifications, Settings };
inline constexpr int mainPageCount = 6;

struct NavigationItem {
    MainPage page;
    /// The label's source text; displayLabel() gives it translated. Object names use the source text.
    QString label;
    QString icon;         // normal
    QString selectedIcon; // selected
};

inline const QList<NavigationItem>& navigationItems() {
    static const QList<NavigationItem> items{
        {MainPage::Vpn, QStringLiteral(QT_TRANSLATE_NOOP("MainPage", "VPN")), QStringLiteral("shield"),
         QStringLiteral("shield_filled")},
        {MainPage::Servers, QStringLiteral(QT_TRANSLATE_NOOP("MainPage", "Servers")), QStringLiteral("server"),
         QStringLiteral("server_filled")},
        {MainPage::Account, QStringLiteral(QT_TRANSLATE_NOOP("MainPage", "Account")), QStringLiteral("person"),
         QStringLiteral("person_filled")},
        {MainPage::Products, QStringLiteral(QT_TRANSLATE_NOOP("MainPage", "Products")), QStringLiteral("box"),
         QStringLiteral("box_filled")},
        {MainPage::Notifications, QStringLiteral(QT_TRANSLATE_NOOP("MainPage", "Notifications")),
         QStringLiteral("bell"), QStringLiteral("bell_filled")},
        {MainPage::Settings, QStringLiteral(QT_TRANSLATE_NOOP("MainPage", "Settings")), QStringLiteral("gear"),
         QStringLiteral("gear_filled")},
    };
    return items;
}

inline QString displayLabel(const NavigationItem& item) {
    return QCoreApplication::translate("MainPage", item.label.toUtf8().constData());
}

inline int pageIndex(MainPage page) {
    return static_cast<int>(page);
}
