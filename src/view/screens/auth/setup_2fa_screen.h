#pragma once
// The registration's last page: two-factor authentication is set up with an authenticator app. The page asks the
// backend for a secret, shows it as a QR code (when a key URI came with it) and as text, and takes the app's
// six-digit code; a verified code leads to the main window. There is no attempt limit: a refused code clears the
// field for another try. The app lock stays away while the page shows.

#include "controller/app_lock_pause.h"
#include "view/widgets/page_frame.h"

#include <QCoroTask>

#include <functional>

class ClipboardGuard;
class CodeField;
class QLabel;
class FilledButton;
class QStackedWidget;
class QrCodeView;
class Spinner;
class TwoFactorController;

class Setup2FAScreen : public PageFrame {
    Q_OBJECT
public:
    /// `refreshUser` fetches the user record again once a code is accepted; `openMainWindow` replaces the whole
    /// navigation with the main window.
    Setup2FAScreen(TwoFactorController& twoFactor, std::function<QCoro::Task<>()> refreshUser,
                   ClipboardGuard& clipboard, AppLockPause lockPause, std::function<void()> openMainWindow,
                   QWidget* parent = nullptr);
    ~Setup2FAScreen() override;

    bool isVerifying() const { return m_verifying; }

protected:
    void applyTheme(const Theme& theme) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildError();
    QWidget* buildSetup();
    QCoro::Task<> _setup2fa();
    QCoro::Task<> _verifyCode(QString code);
    void retry();
    void showSetup(const QString& secret, const QString& keyUri);
    void placeQrCode();

    TwoFactorController& m_twoFactor;
    std::function<QCoro::Task<>()> m_refreshUser;
    ClipboardGuard& m_clipboard;
    AppLockPause m_lockPause;
    std::function<void()> m_openMainWindow;
    bool m_verifying = false;
    QString m_secret;

    QStackedWidget* m_states = nullptr;
    QLabel* m_errorIcon = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_titleIcon = nullptr;
    QrCodeView* m_qrCode = nullptr;
    QLabel* m_secretText = nullptr;
    FilledButton* m_copy = nullptr;
    FilledButton* m_retry = nullptr;
    CodeField* m_code = nullptr;
    Spinner* m_verifyingSpinner = nullptr;
};
