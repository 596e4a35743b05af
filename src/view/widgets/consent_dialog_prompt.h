#pragma once
// The consent prompt of the running client: the stored answer when there is one, else the consent dialog over
// the window. A dialog closed without an answer counts as a refusal.

#include "view/widgets/consent_prompt.h"

class PreferenceStore;
class UrlLauncher;

class ConsentDialogPrompt : public ConsentPrompt {
public:
    ConsentDialogPrompt(PreferenceStore& preferences, UrlLauncher& links);

    QCoro::Task<bool> ensureConsent() override;

    /// The prompt registered as ConsentPrompt when there is one; else this dialog over the client's own store
    /// and the registered link launcher. False without a store.
    static QCoro::Task<bool> ensureConsentForClient();

private:
    PreferenceStore& m_preferences;
    UrlLauncher& m_links;
};
