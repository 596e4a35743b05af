#pragma once
// The six pages of the main screen, in sidebar order, with their labels and icons.

#include <QList>
#include <QString>

enum class MainPage { Vpn, Servers, Account, Products, Notifications, Settings };

struct NavigationItem {
    MainPage page;
    QString label;
    QString icon;         // normal
    QString selectedIcon; // selected
};

inline const QList<NavigationItem>& navigationItems() {
    static const QList<NavigationItem> items{
        {MainPage::Vpn, QStringLiteral("VPN"), QStringLiteral("shield"), QStringLiteral("shield_filled")},
        {MainPage::Servers, QStringLiteral("Servers"), QStringLiteral("server"), QStringLiteral("server_filled")},
        {MainPage::Account, QStringLiteral("Account"), QStringLiteral("person"), QStringLiteral("person_filled")},
        {MainPage::Products, QStringLiteral("Products"), QStringLiteral("box"), QStringLiteral("box_filled")},
        {MainPage::Notifications, QStringLiteral("Notifications"), QStringLiteral("bell"),
         QStringLiteral("bell_filled")},
        {MainPage::Settings, QStringLiteral("Settings"), QStringLiteral("gear"), QStringLiteral("gear_filled")},
    };
    return items;
}

inline int pageIndex(MainPage page) {
    return static_cast<int>(page);
}
