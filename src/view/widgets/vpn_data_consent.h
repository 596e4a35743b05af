#pragma once
// Whether the user agreed to the data collection. Sign-in, registration, the splash screen and connect ask
// before they go on; only the boolean true in "vpn_data_consent_given" counts as agreement.

class PreferenceStore;

class VpnDataConsent {
public:
    /// Reads the store of the running client; false when there is none yet.
    static bool hasConsent();
    static bool hasConsent(const PreferenceStore& preferences);
};
