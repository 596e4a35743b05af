/*
 * Builds the account page's three modal dialogs on the shared ModalDialog base. The details dialog
 * reads the signed-in user from the account controller and refills its three labels whenever that
 * record changes. The password dialog takes three masked fields and checks them locally through
 * the auth controller. It then awaits the backend while a saving state locks the form; a refusal
 * or failure reports through a snack bar, and only success closes it with true. The upload dialog
 * is a bare spinner the user cannot dismiss.
 */
#include "view/screens/account/account_dialogs.h"

#include "controller/auth_controller.h"
#include "controller/account_controller.h"
#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/screens/account/account_display.h"
#include "view/widgets/spinner.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/filled_button.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The shared heading of the dialogs in this file; the object name lets style rules single it out.
QLabel* dialogTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setFont(TextStyles::outfitBold(20));
    return title;
}

// A main button is filled with the accent and labelled in onAccent; any other is transparent with
// an accent label, so Cancel reads as text beside a filled Save. The minimum width of 96 keeps a
// short label such as Close from shrinking the button.
FilledButton* dialogButton(const QString& label, bool main, std::function<void()> action, QWidget* parent) {
    const Theme& theme = ThemeController::current();
    auto* button = new FilledButton(label, main ? theme.accent : Qt::transparent, std::move(action), parent);
    button->setLabelFont(TextStyles::outfitMedium(15));
    button->setLabelColor(main ? theme.onAccent : theme.accent);
    button->setSpinnerColor(theme.onAccent);
    button->setMinimumWidth(96);
    return button;
}

} // namespace

AccountDetailsDialog::AccountDetailsDialog(AccountController& account, QWidget* parent)
    : ModalDialog(parent), m_account(account) {
    setObjectName(QStringLiteral("accountDetailsDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(14);
    layout->addWidget(dialogTitle(tr("Account Details"), this));
    // Each row stacks a small secondary caption over a selectable, wrapping value label, and
    // returns the value label so showRecord can fill it later.
    const auto addRow = [this, layout](const QString& label, const char* objectName) {
        auto* caption = new QLabel(label, this);
        caption->setFont(TextStyles::outfitRegular(13));
        caption->setProperty("kind", QStringLiteral("secondary"));
        auto* value = new QLabel(this);
        value->setObjectName(QLatin1StringView(objectName));
        value->setFont(TextStyles::outfitMedium(16));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        auto* row = new QVBoxLayout;
        row->setSpacing(2);
        row->addWidget(caption);
        row->addWidget(value);
        layout->addLayout(row);
        return value;
    };
    m_name = addRow(tr("Name"), "detailName");
    m_email = addRow(tr("Email"), "detailEmail");
    m_phone = addRow(tr("Phone"), "detailPhone");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Close ends the dialog with true and is registered as the dialog's default button.
    auto* close = dialogButton(
        tr("Close"), true, [this] { done(true); }, this);
    close->setObjectName(QStringLiteral("dialogButton_close"));
    setDefaultButton(close);
    buttons->addWidget(close);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // Connected before the first fill so the labels keep following the record while the dialog is
    // open, for example when a refresh started by the page lands.
    connect(&account, &AccountController::currentUserChanged, this, &AccountDetailsDialog::showRecord);
    showRecord();
}

void AccountDetailsDialog::showRecord() {
    // With no signed-in user, every detail is passed as nullopt and reads "N/A".
    const std::optional<User>& user = m_account.currentUser();
    m_name->setText(AccountDisplay::detail(user ? user->name : std::nullopt));
    m_email->setText(AccountDisplay::detail(user ? user->email : std::nullopt));
    m_phone->setText(AccountDisplay::detail(user ? user->phone : std::nullopt));
}

// The width is fixed at 400; the height is whatever the base class computes for the content.
QSize AccountDetailsDialog::sizeHint() const {
    return QSize(400, ModalDialog::sizeHint().height());
}

ChangePasswordDialog::ChangePasswordDialog(AuthController& auth, QWidget* parent) : ModalDialog(parent), m_auth(auth) {
    setObjectName(QStringLiteral("changePasswordDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(dialogTitle(tr("Change Password"), this));
    layout->addSpacing(4);
    // The order of these three calls fixes m_fields: index 0 is the current password, 1 the new
    // one and 2 the confirmation, which save() reads by position.
    addPasswordField(tr("Current Password"), tr("Enter current password"), QStringLiteral("currentPassword"));
    addPasswordField(tr("New Password"), tr("Enter new password"), QStringLiteral("newPassword"));
    addPasswordField(tr("Confirm Password"), tr("Re-enter new password"), QStringLiteral("confirmPassword"));
    // Each field carries its caption in the "caption" property, so the captions and fields can be
    // laid out in pairs once all three exist.
    for (QLineEdit* field : m_fields) {
        layout->addWidget(field->property("caption").value<QLabel*>());
        layout->addWidget(field);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = dialogButton(
        tr("Cancel"), false, [this] { done(false); }, this);
    m_cancel->setObjectName(QStringLiteral("dialogButton_cancel"));
    m_save = dialogButton(
        tr("Save"), true, [this] { save(); }, this);
    m_save->setObjectName(QStringLiteral("dialogButton_save"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Return in any field saves, going through the same m_saving guard as the button.
    for (QLineEdit* field : m_fields)
        connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
}

QLineEdit* ChangePasswordDialog::addPasswordField(const QString& label, const QString& hint,
                                                  const QString& objectName) {
    const Theme& theme = ThemeController::current();
    auto* caption = new QLabel(label, this);
    caption->setFont(TextStyles::outfitMedium(14));
    auto* field = new QLineEdit(this);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumHeight(44);
    // Kept on the field so the constructor can place the caption above it.
    field->setProperty("caption", QVariant::fromValue(caption));
    // Each eye shows or hides its own field only.
    QAction* eye =
        field->addAction(Icon::icon(QStringLiteral("eye"), theme.secondaryText), QLineEdit::TrailingPosition);
    eye->setObjectName(objectName + QStringLiteral("Eye"));
    eye->setToolTip(tr("Show password"));
    // The toggle reads the echo mode before switching it. A masked field becomes plain with the
    // eye_off icon and the "Hide password" tip, and the next click reverses this. The icon colour
    // is taken from the theme current at click time.
    connect(eye, &QAction::triggered, field, [field, eye] {
        const bool hidden = field->echoMode() == QLineEdit::Password;
        field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(Icon::icon(hidden ? QStringLiteral("eye_off") : QStringLiteral("eye"),
                                ThemeController::current().secondaryText));
        eye->setToolTip(hidden ? tr("Hide password") : tr("Show password"));
    });
    m_fields.append(field);
    return field;
}

// Locks all three fields and Cancel and puts Save into its busy state while the request is out;
// m_saving also makes save() return at once.
void ChangePasswordDialog::setSaving(bool saving) {
    m_saving = saving;
    for (QLineEdit* field : m_fields)
        field->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    m_save->setBusy(saving);
}

QCoro::Task<> ChangePasswordDialog::save() {
    // Stops a second save, from Return or the button, while the first is still awaiting the
    // backend.
    if (m_saving)
        co_return;
    const QString current = m_fields[0]->text();
    const QString fresh = m_fields[1]->text();
    const QString confirmation = m_fields[2]->text();
    // A local problem is shown as a plain snack bar and nothing is sent.
    if (const std::optional<QString> problem = AuthController::passwordChangeProblem(current, fresh, confirmation)) {
        SnackBar::showSnakeBar(this, tr("Validation"), *problem);
        co_return;
    }
    // Both pointers are taken before the await: the dialog can be closed and destroyed while the
    // request runs, and the window is held separately so the success message still has a parent
    // after the dialog is gone.
    QPointer<ChangePasswordDialog> self(this);
    QPointer<QWidget> window = this->window();
    setSaving(true);
    const Outcome<ResponseModel> result = co_await m_auth.changePasswordWithOld(current, fresh, confirmation);
    // A failed call still reaches the controller's updateError; the form is unlocked and the user
    // told only if the dialog still exists.
    if (!result.succeeded()) {
        m_auth.updateError();
        if (self) {
            setSaving(false);
            SnackBar::showErrorSnakeBar(this, tr("Error"), tr("Something went wrong. Please try again."));
        }
        co_return;
    }
    // The backend answered but refused. Its message is shown when it is non-empty; otherwise a
    // generic one is shown.
    if (!result.value().succeeded) {
        if (self) {
            setSaving(false);
            const QString message = result.value().message.value_or(QString());
            SnackBar::showErrorSnakeBar(this, tr("Error"),
                                        message.isEmpty() ? tr("Failed to change password") : message);
        }
        co_return;
    }
    // On success the fields are cleared before the dialog closes with true.
    if (self) {
        for (QLineEdit* field : m_fields)
            field->clear();
        done(true);
    }
    // Shown on the window captured before the request, since the dialog has just been closed.
    if (window)
        SnackBar::showSuccessSnakeBar(window, tr("Success"), tr("Password changed successfully!"));
}

QSize ChangePasswordDialog::sizeHint() const {
    return QSize(420, ModalDialog::sizeHint().height());
}

// Because it is not dismissible, only code calling done ends it; the account page does so when the
// upload finishes.
UploadingDialog::UploadingDialog(QWidget* parent) : ModalDialog(parent) {
    setObjectName(QStringLiteral("uploadingDialog"));
    setDismissible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new Spinner(40, &Theme::accent, this), 0, Qt::AlignCenter);
}
