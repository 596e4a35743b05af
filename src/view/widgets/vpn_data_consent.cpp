/*
 * Consent holds only when the stored value is exactly true. A missing or false value, or no
 * context or store, means no consent.
 */
#include "view/widgets/vpn_data_consent.h"

#include "controller/app_context.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"

bool VpnDataConsent::hasConsent() {
    const AppContext* context = AppContext::current();
    return context && context->preferences && hasConsent(*context->preferences);
}

bool VpnDataConsent::hasConsent(const PreferenceStore& preferences) {
    return preferences.boolValue(PrefKey::vpnDataConsentGiven) == std::optional<bool>(true);
}
