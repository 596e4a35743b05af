#include "view/widgets/vpn_data_consent.h"

#include "app_context.h"
#include "controller/pref_keys.h"
#include "controller/preference_store.h"

bool VpnDataConsent::hasConsent() {
    const AppContext* context = AppContext::current();
    return context && context->preferences && hasConsent(*context->preferences);
}

bool VpnDataConsent::hasConsent(const PreferenceStore& preferences) {
    return preferences.boolValue(PrefKey::vpnDataConsentGiven) == std::optional<bool>(true);
}
