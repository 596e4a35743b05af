#pragma once
// The "Account" page of the main window: who is signed in, the profile photo and its upload, the menu (details,
// password, refresh, PIN change, and sign-in for guests or deletion and sign-out for everyone else) and the
// version. Without a token it asks the user to sign in; while the first record loads it shows a spinner, and
// when that fails a "Retry". Everything it changes goes through the controllers.

#include "view/widgets/page_frame.h"

#include <QCoroTask>
#include <QPointer>

class AuthController;
class FilePicker;
class AccountController;
class PreferenceStore;

class DesktopAccountScreen : public PageFrame {
    Q_OBJECT
public:
    /// `openSignIn` replaces the whole navigation stack with the sign-in page; `openDeleteAccount` pushes the
    /// deletion page; `openChangePin` the PIN change pages.
    struct Routes {
        std::function<void()> openSignIn;
        std::function<void()> openDeleteAccount;
        std::function<void()> openChangePin;
    };

    DesktopAccountScreen(AccountController& account, AuthController& auth, const PreferenceStore& preferences,
                         FilePicker& picker, Routes routes, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    /// Makes sure the controller holds a user record; also the "Retry" button.
    QCoro::Task<> checkAndLoadUser();
    QCoro::Task<> changeProfilePhoto();
    QCoro::Task<> showAccountDetailsDialog();
    QCoro::Task<> showChangePasswordDialog();
    QCoro::Task<> showLogoutDialog();
    QCoro::Task<> refreshAccount();

protected:
    void showEvent(QShowEvent* event) override;
    void applyTheme(const Theme& theme) override;

private:
    bool isSignedIn() const;
    void setLoading(bool loading);
    void rebuild();
    QWidget* buildSignedOut();
    QWidget* buildLoading();
    QWidget* buildFailed();
    QWidget* buildAccount();

    AccountController& m_account;
    AuthController& m_auth;
    const PreferenceStore& m_preferences;
    FilePicker& m_picker;
    Routes m_routes;
    bool m_loading = true;
    bool m_shownOnce = false;
    QPointer<QWidget> m_content;
};
