#pragma once
// Shows the new account's recovery phrase once, during registration, and lets the user go on to the two-factor
// setup only after copying or saving it. The app lock stays away while the page shows.

#include "controller/app_lock_pause.h"
#include "controller/recovery_phrase_saver.h"
#include "view/widgets/page_frame.h"

#include <QCoroTask>

#include <functional>

class ClipboardGuard;
class FilledButton;

class RecoveryPhraseScreen : public PageFrame {
    Q_OBJECT
public:
    /// `openTwoFactorSetup` opens the next page of the registration on top of this one.
    RecoveryPhraseScreen(QString phrase, RecoveryPhraseSaver saver, ClipboardGuard& clipboard, AppLockPause lockPause,
                         std::function<void()> openTwoFactorSetup, QWidget* parent = nullptr);

    bool copied() const { return m_copied; }

protected:
    void applyTheme(const Theme& theme) override;

private:
    void copyPhrase();
    QCoro::Task<> _downloadPhrase();
    void setCopied();

    QString m_phrase;
    RecoveryPhraseSaver m_saver;
    ClipboardGuard& m_clipboard;
    std::function<void()> m_openTwoFactorSetup;
    bool m_copied = false;

    FilledButton* m_copy = nullptr;
    FilledButton* m_save = nullptr;
    FilledButton* m_continue = nullptr;
};
