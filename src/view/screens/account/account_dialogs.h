#pragma once
// The account page's dialogs: the details of the signed-in user (following the record while open), the
// password change with its checks and saving state, and the spinner shown during a photo upload.

#include "view/widgets/modal_dialog.h"

#include <QCoroTask>

class AuthController;
class AccountController;
class FilledButton;
class QLabel;
class QLineEdit;
class QToolButton;

class AccountDetailsDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit AccountDetailsDialog(AccountController& account, QWidget* parent = nullptr);
    QSize sizeHint() const override;

private:
    void showRecord();

    AccountController& m_account;
    QLabel* m_name;
    QLabel* m_email;
    QLabel* m_phone;
};

class ChangePasswordDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(AuthController& auth, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    /// The "Save" button: checks the form, then asks the backend.
    QCoro::Task<> save();

private:
    QLineEdit* addPasswordField(const QString& label, const QString& hint, const QString& objectName);
    void setSaving(bool saving);

    AuthController& m_auth;
    QList<QLineEdit*> m_fields;
    FilledButton* m_cancel;
    FilledButton* m_save;
    bool m_saving = false;
};

/// A spinner that cannot be dismissed, shown while the photo uploads.
class UploadingDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit UploadingDialog(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(120, 120); }
};
