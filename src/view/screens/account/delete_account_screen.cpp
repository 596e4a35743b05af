/*
 * A page that deletes the account with the duress PIN. Typing the last digit, pressing the button
 * and the page's main action all start the same confirmAndDelete coroutine. It checks the PIN
 * length, confirms in a message dialog, then awaits the account controller's delete-and-wipe while
 * a deleting state locks the field and makes the button busy. Failure unlocks the page and clears
 * the PIN; success shows a snack bar and hands over to the sign-in callback.
 */
#include "view/screens/account/delete_account_screen.h"

#include "controller/account_controller.h"
#include "view/theme/theme_controller.h"
#include "core/detached_task.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/pin_field.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/message_dialog.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/page_parts.h"
#include "view/widgets/filled_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

DeleteAccountScreen::DeleteAccountScreen(AccountController& account, std::function<void()> openSignIn, QWidget* parent)
    : PageFrame(Options().titled(tr("Delete Account")).withBackButton().contentWidth(440), parent), m_account(account),
      m_openSignIn(std::move(openSignIn)) {
    setObjectName(QStringLiteral("deleteAccountScreen"));

    // The warning icon gets its pixmap in applyTheme, so it is drawn in the theme's error colour.
    auto* warning = new QFrame(content());
    warning->setObjectName(QStringLiteral("deleteWarning"));
    warning->setProperty("kind", QStringLiteral("dangerBox"));
    warning->setAttribute(Qt::WA_StyledBackground);
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(16, 16, 16, 16);
    warningRow->setSpacing(12);
    m_warningIcon = new QLabel(warning);
    m_warningIcon->setFixedSize(28, 28);
    warningRow->addWidget(m_warningIcon, 0, Qt::AlignTop);
    auto* warningText =
        new QLabel(tr("Enter the duress PIN you created during signup to permanently delete your account."), warning);
    warningText->setObjectName(QStringLiteral("deleteWarningText"));
    warningText->setWordWrap(true);
    warningText->setFont(TextStyles::outfitMedium(15));
    warningText->setProperty("kind", QStringLiteral("danger"));
    warningRow->addWidget(warningText, 1);
    column()->addWidget(warning);
    column()->addSpacing(24);

    column()->addWidget(PageParts::fieldLabel(tr("Duress PIN"), content()));
    m_pin = new PinField(content());
    m_pin->setObjectName(QStringLiteral("duressPinField"));
    m_pin->setAccessibleName(tr("Duress PIN"));
    column()->addWidget(m_pin, 0, Qt::AlignHCenter);
    // Each trigger starts the coroutine detached under the "Account" tag; nothing awaits it here.
    connect(m_pin, &PinField::completed, this, [this] { startDetached("Account", confirmAndDelete()); });
    column()->addSpacing(24);

    const Theme& theme = ThemeController::current();
    m_delete = new FilledButton(
        tr("Delete Account"), theme.error, [this] { startDetached("Account", confirmAndDelete()); }, content());
    m_delete->setObjectName(QStringLiteral("deleteAccountButton"));
    m_delete->setLabelColor(theme.onError);
    m_delete->setSpinnerColor(theme.onError);
    m_delete->setLabelFont(TextStyles::outfitBold(16));
    m_delete->setFixedHeight(50);
    column()->addWidget(m_delete);
    column()->addStretch(1);

    setFirstFocus(m_pin);
    setMainAction([this] { startDetached("Account", confirmAndDelete()); });
}

void DeleteAccountScreen::setDeleting(bool deleting) {
    // Together with the guard in confirmAndDelete, this keeps the PIN fixed and the button busy
    // while the backend works.
    m_deleting = deleting;
    m_pin->setEnabled(!deleting);
    m_delete->setBusy(deleting);
}

QCoro::Task<> DeleteAccountScreen::confirmAndDelete() {
    // This is the first check of the guard; it is checked again once the dialog answers.
    if (m_deleting)
        co_return;
    QPointer<DeleteAccountScreen> self(this);
    const QString pin = m_pin->text();
    // A partly typed PIN never reaches the dialog or the backend.
    if (pin.size() != PinField::length) {
        SnackBar::showSnakeBar(this, tr("Validation"), tr("Enter your 6-digit duress PIN."));
        co_return;
    }
    auto* dialog = new MessageDialog(tr("Delete Account?"),
                                     tr("This permanently deletes your account, subscription, and all associated "
                                        "data. This action cannot be undone."));
    dialog->setObjectName(QStringLiteral("confirmDeleteDialog"));
    dialog->addButton(tr("Cancel"), false);
    dialog->addDestructiveButton(tr("Delete Forever"), true);
    const QVariant answer = co_await DialogService::instance().show(dialog);
    // Checked again after the dialog, because the page may have been destroyed while it was open.
    // A second run started by another trigger may also have confirmed first and be deleting
    // already, and this run then stops.
    if (!self || !answer.toBool() || m_deleting)
        co_return;

    setDeleting(true);
    QPointer<AccountController> account(&m_account);
    const Outcome<> deleted = co_await m_account.deleteAccountAndWipe(pin);
    // The page may be gone by the time the wipe finishes; nothing of it is touched then.
    if (!self)
        co_return;
    // The field is cleared so the PIN must be typed again from the start.
    if (!deleted.succeeded()) {
        setDeleting(false);
        m_pin->clear();
        SnackBar::showErrorSnakeBar(this, tr("Deletion Failed"),
                                    tr("Incorrect duress PIN or unable to delete account. Please try again."));
        co_return;
    }
    // The snack bar is shown before the sign-in callback replaces the whole stack.
    SnackBar::showSnakeBar(this, tr("Account Deleted"), tr("Your account has been permanently deleted."));
    if (m_openSignIn)
        m_openSignIn();
}

void DeleteAccountScreen::applyTheme(const Theme& theme) {
    PageFrame::applyTheme(theme);
    // Redrawn at the current pixel ratio in the given theme's error colour.
    m_warningIcon->setPixmap(Icon::pixmap(QStringLiteral("warning"), 28, theme.error, devicePixelRatioF()));
}

void DeleteAccountScreen::resizeEvent(QResizeEvent* event) {
    PageFrame::resizeEvent(event);
    // After a resize the PIN field is asked to report its size hint again, so the layout can place
    // it anew.
    m_pin->updateGeometry();
}
