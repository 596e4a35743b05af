#pragma once
// The "Settings" page of the main window: security (app lock, two-factor sign-in), VPN behaviour, appearance and
// information, as switches and links in four cards. Switches show what is stored each time the page refreshes;
// the page keeps no copy. The kill switch and dark mode act at once, the two-factor switch asks the backend, the
// PIN switch asks before turning the lock off.

#include "controller/account_controller.h"
#include "controller/settings_actions.h"
#include "view/widgets/page_frame.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <functional>

class DesktopSettingsSection;
class SettingsRow;
class ThemeController;
class TwoFactorController;
class UrlLauncher;

class DesktopSettingsScreen : public PageFrame {
    Q_OBJECT
public:
    /// Pages the settings lead to, opened on top by the caller.
    struct Links {
        std::function<void()> changePin;
        std::function<void()> multiHop;
        std::function<void()> rotation;
        std::function<void()> splitTunnel;
    };

    /// `account` (the user record) and `twoFactor` may be null before the controllers are registered: the two-factor
    /// entry then shows "Not set up".
    DesktopSettingsScreen(SettingsActions actions, AccountController* account, TwoFactorController* twoFactor,
                          ThemeController& theme, UrlLauncher& launcher, Links links, QWidget* parent = nullptr);

    /// Every switch and subtitle from the store and the user record again.
    void refresh();
    /// The desktop card, placed after the appearance card.
    void addDesktopSection(DesktopSettingsSection* section);

protected:
    void applyTheme(const Theme& theme) override;

private:
    QWidget* addSection(const QString& title);
    SettingsRow* addRow(QWidget* card, const char* objectName, int kind, const char* icon, const QString& title,
                        const QString& subtitle);
    void onSwitch(const QString& name, bool on);
    QCoro::Task<> pinSwitched(bool on);
    QCoro::Task<> twoFactorSwitched(bool on);
    QCoro::Task<> killSwitchSwitched(bool on);
    void openAddress(const std::optional<QString>& address, const QString& notConfigured);
    void _launchUrl(const QString& address);

    SettingsActions m_actions;
    QPointer<AccountController> m_account;
    QPointer<TwoFactorController> m_twoFactor;
    std::optional<User> currentUser() const;
    ThemeController& m_theme;
    UrlLauncher& m_launcher;
    Links m_links;
    QHash<QString, SettingsRow*> m_rows;
    int m_desktopSlot = 0;
    QPointer<DesktopSettingsSection> m_desktopSection;
};
