/*
 * Decides whether the user has given the data-collection consent. A stored answer ends the check
 * at once; otherwise the consent dialog is shown through DialogService and its result is read
 * strictly as a boolean. The static entry point prefers a ConsentPrompt found in the registry, and
 * otherwise builds a temporary prompt over the current AppContext's preference store.
 */
#include "view/widgets/consent_dialog_prompt.h"

#include "core/log.h"

#include "controller/app_context.h"
#include "platform/url_launcher.h"
#include "view/widgets/consent_dialog.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/vpn_data_consent.h"

ConsentDialogPrompt::ConsentDialogPrompt(PreferenceStore& preferences, UrlLauncher& links)
    : m_preferences(preferences), m_links(links) {}

QCoro::Task<bool> ConsentDialogPrompt::ensureConsent() {
    if (VpnDataConsent::hasConsent(m_preferences))
        co_return true;
    logEvent("Consent", QStringLiteral("Asking for consent to the VPN data use"));
    const QVariant answer = co_await DialogService::instance().show(new ConsentDialog(m_preferences, m_links));
    // An invalid result, as when there is no navigator, or any answer that is not a bool counts as
    // a refusal.
    co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

QCoro::Task<bool> ConsentDialogPrompt::ensureConsentForClient() {
    if (ConsentPrompt* registered = findInRegistry<ConsentPrompt>())
        co_return co_await registered->ensureConsent();
    AppContext* context = AppContext::current();
    if (!context || !context->preferences)
        co_return false;
    ConsentDialogPrompt prompt(*context->preferences, UrlLauncher::current());
    co_return co_await prompt.ensureConsent();
}
