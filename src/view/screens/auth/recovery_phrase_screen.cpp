/*
 * Shows the recovery phrase with Copy and Save / Share buttons and a disabled continue button. A
 * copy or a finished save calls setCopied, which marks the phrase as taken, relabels the buttons,
 * enables continue and reapplies the theme for the copy icon. Continue then calls the callback
 * that opens the two-factor setup. Copy hands the phrase to the clipboard guard, and saving runs
 * detached through the saver.
 */
#include "view/screens/auth/recovery_phrase_screen.h"

#include "view/theme/theme_controller.h"
#include "platform/clipboard_guard.h"
#include "core/detached_task.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/notice_box.h"
#include "view/widgets/filled_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

RecoveryPhraseScreen::RecoveryPhraseScreen(QString phrase, RecoveryPhraseSaver saver, ClipboardGuard& clipboard,
                                           AppLockPause lockPause, std::function<void()> openTwoFactorSetup,
                                           QWidget* parent)
    : PageFrame(Options().withBackButton().withFooter(), parent), m_phrase(std::move(phrase)), m_saver(saver),
      m_clipboard(clipboard), m_openTwoFactorSetup(std::move(openTwoFactorSetup)) {
    setObjectName(QStringLiteral("recoveryPhraseScreen"));
    setAccessibleName(tr("Your Recovery Phrase"));
    setBackText(tr("Back"));
    // The app lock is paused as soon as the page is built, so it stays away while the phrase is
    // shown.
    lockPause.begin();

    auto* title = new QLabel(tr("Your Recovery Phrase"), content());
    title->setFont(TextStyles::outfitBold(24));
    title->setAlignment(Qt::AlignCenter);
    column()->addWidget(title);
    auto* intro = new QLabel(tr("This is your 12-character recovery phrase. Save it somewhere safe. You will need it "
                                "to reset your password if you forget it."),
                             content());
    intro->setFont(TextStyles::outfitRegular(14));
    intro->setProperty("kind", QStringLiteral("secondary"));
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignCenter);
    column()->addWidget(intro);

    auto* phraseBox = new QLabel(m_phrase, content());
    phraseBox->setObjectName(QStringLiteral("recoveryPhrase"));
    phraseBox->setProperty("kind", QStringLiteral("card"));
    QFont phraseFont = TextStyles::outfitBold(26);
    phraseFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    phraseBox->setFont(phraseFont);
    phraseBox->setAlignment(Qt::AlignCenter);
    phraseBox->setWordWrap(true);
    phraseBox->setMinimumHeight(84);
    phraseBox->setContentsMargins(16, 16, 16, 16);
    // The phrase can be selected by mouse or keyboard, but selecting it does not count as copied;
    // only the two buttons enable continue.
    phraseBox->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column()->addWidget(phraseBox);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_copy = new FilledButton(
        tr("Copy"), QColor(), [this] { copyPhrase(); }, content());
    m_copy->setObjectName(QStringLiteral("copyPhraseButton"));
    actions->addWidget(m_copy, 1);
    m_save = new FilledButton(
        tr("Save / Share"), QColor(), [this] { startDetached("Recovery", _downloadPhrase()); }, content());
    m_save->setObjectName(QStringLiteral("savePhraseButton"));
    actions->addWidget(m_save, 1);
    column()->addLayout(actions);

    column()->addWidget(new NoticeBox(NoticeBox::Tone::warning, QString(),
                                      tr("This phrase is shown only once and cannot be retrieved later. If you lose "
                                         "it, you will not be able to reset your password."),
                                      content()));

    m_continue = new FilledButton(
        tr("Copy phrase first to continue"), QColor(),
        [this] {
            // m_copied is checked here as well as through the button's enabled state, so this
            // lambda opens nothing while the flag is false.
            if (m_copied && m_openTwoFactorSetup)
                m_openTwoFactorSetup();
        },
        content());
    m_continue->setObjectName(QStringLiteral("continueButton"));
    // Continue stays disabled, with a label telling the user to copy first, until setCopied runs.
    m_continue->setEnabled(false);
    column()->addSpacing(8);
    column()->addWidget(m_continue);
    // The main action only clicks continue when it is enabled, so it does nothing before a copy or
    // save.
    setMainAction([this] {
        if (m_continue->isEnabled())
            m_continue->click();
    });
    setFirstFocus(m_copy);
}

void RecoveryPhraseScreen::copyPhrase() {
    m_clipboard.copySecret(m_phrase);
    setCopied();
    SnackBar::showSuccessSnakeBar(this, tr("Copied"), tr("Recovery phrase copied to clipboard."));
}

QCoro::Task<> RecoveryPhraseScreen::_downloadPhrase() {
    QPointer<RecoveryPhraseScreen> self(this);
    // The save can outlive the page; self turns null if the page is destroyed, and the result is
    // then dropped.
    const RecoveryPhraseSaver::Result result = co_await m_saver.save(m_phrase);
    if (!self)
        co_return;
    // Whatever the user did in the dialog, the phrase has been offered: the page lets them go on.
    setCopied();
    // For a textOnly result the user gets the same "copied" notice as the Copy button shows.
    if (result == RecoveryPhraseSaver::Result::textOnly)
        SnackBar::showSuccessSnakeBar(this, tr("Copied"), tr("Recovery phrase copied to clipboard."));
}

void RecoveryPhraseScreen::setCopied() {
    m_copied = true;
    m_copy->setText(tr("Copied!"));
    m_continue->setText(tr("Continue to 2FA Setup"));
    m_continue->setEnabled(true);
    // The theme is reapplied so the copy icon switches to the check mark.
    applyTheme(ThemeController::current());
}

void RecoveryPhraseScreen::applyTheme(const Theme& theme) {
    // Copy and Save use the input fill with accent text and icons, while continue is filled with
    // the accent.
    for (FilledButton* button : {m_copy, m_save}) {
        button->setBackground(theme.inputFill);
        button->setLabelColor(theme.accent);
    }
    m_copy->setIcon(Icon::icon(m_copied ? QStringLiteral("check") : QStringLiteral("copy"), theme.accent));
    m_save->setIcon(Icon::icon(QStringLiteral("download"), theme.accent));
    m_continue->setBackground(theme.accent);
    m_continue->setLabelColor(theme.onAccent);
}
