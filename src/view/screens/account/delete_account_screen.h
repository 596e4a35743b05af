#pragma once
// Deleting the account for good. The backend deletes an account only when given its duress PIN, so the page
// asks for it, asks once more in a dialog, and then lets the account controller delete the account, sign out
// completely and wipe everything the client stores; the user lands on the sign-in page of a client that looks
// freshly installed. A refused PIN or an unreachable backend wipes nothing and clears the field.

#include "view/widgets/page_frame.h"

#include <QCoroTask>

#include <functional>

class PinField;
class AccountController;
class FilledButton;

class DeleteAccountScreen : public PageFrame {
    Q_OBJECT
public:
    /// `openSignIn` replaces the whole navigation stack with the sign-in page.
    DeleteAccountScreen(AccountController& account, std::function<void()> openSignIn, QWidget* parent = nullptr);

    bool isDeleting() const { return m_deleting; }
    PinField* pinField() const { return m_pin; }
    /// The button and the sixth digit: checks the PIN, confirms, deletes.
    QCoro::Task<> confirmAndDelete();

protected:
    void applyTheme(const Theme& theme) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setDeleting(bool deleting);

    AccountController& m_account;
    std::function<void()> m_openSignIn;
    PinField* m_pin;
    FilledButton* m_delete;
    class QLabel* m_warningIcon;
    bool m_deleting = false;
};
