#pragma once
// The create-account page: personal details, the credentials twice, and an acknowledgement that forgotten
// credentials cannot be recovered. A new account goes on to the PIN setup, handing on its recovery phrase.

#include "view/widgets/page_frame.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QMap>

class AuthController;
class ConsentPrompt;
class FormField;
class AccountController;
class FilledButton;
class QLabel;
class Clock;

/// "I acknowledge": an empty circle when off, a filled check circle in the accent colour when on.
class CircleToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit CircleToggle(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class RegisterScreen : public PageFrame {
    Q_OBJECT
public:
    static constexpr int maxNameLength = 100;
    static constexpr int minPasswordLength = 6;

    RegisterScreen(AuthController& auth, AccountController& accountController, ConsentPrompt& consent, Clock& clock,
                   QWidget* parent = nullptr);

    QCoro::Task<> createAccount();

protected:
    void applyTheme(const Theme& theme) override;

private:
    /// The backend's complaints, each under the field it names.
    void showFieldErrors(const QMap<QString, QString>& errors);
    FormField* addField(const QString& objectName, const QString& label, const QString& hint, bool required,
                        bool password = false);
    /// The field rules, shown under the fields; false when one fails.
    bool validateForm();
    /// The checks after the form, each with its snack bar; the first failing one's text, or nothing.
    QString firstFailedCheck() const;

    AuthController& m_auth;
    AccountController& m_account;
    ConsentPrompt& m_consent;
    Clock& m_clock;
    QLabel* m_logo;
    FormField* m_firstName = nullptr;
    FormField* m_lastName = nullptr;
    FormField* m_displayName = nullptr;
    FormField* m_email = nullptr;
    FormField* m_phone = nullptr;
    FormField* m_userName = nullptr;
    FormField* m_userNameAgain = nullptr;
    FormField* m_password = nullptr;
    FormField* m_passwordAgain = nullptr;
    QList<std::pair<FormField*, QString>> m_required; // field and its label
    CircleToggle* m_acknowledge = nullptr;
    FilledButton* m_create = nullptr;
};
