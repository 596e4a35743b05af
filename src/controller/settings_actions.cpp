#include "controller/settings_actions.h"

#include "controller/home_controller.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "controller/backend_links.h"
#include "platform/data_protection.h"

SettingsActions::SettingsActions(PreferenceStore& preferences, HomeController* home, const DataProtection* protection)
    : m_preferences(preferences), m_home(home), m_protection(protection) {}

bool SettingsActions::secretsKeyInProfileFile() const {
    return m_protection && m_protection->keyInProfileFile();
}

bool SettingsActions::switchValue(QAnyStringView key) const {
    return m_preferences.readBool(key);
}

void SettingsActions::setSwitch(QAnyStringView key, bool on) {
    m_preferences.write(key, on);
}

void SettingsActions::setPinProtection(bool on) {
    m_preferences.write(PrefKey::isPinEnabled, on);
    m_preferences.write(PrefKey::isDuressPinEnabled, on);
}

bool SettingsActions::killSwitchOn() const {
    return m_home ? m_home->connection().killSwitchOn() : m_preferences.readBool(PrefKey::killSwitch);
}

QCoro::Task<bool> SettingsActions::setKillSwitch(bool on) {
    // The connection side owns the choice: it stores it, tells the engine and ends a hold it no longer wants.
    // Without it (no connection side registered) there is no engine to tell; the choice is kept for the next start.
    if (!m_home) {
        m_preferences.write(PrefKey::killSwitch, on);
        co_return false;
    }
    co_return co_await m_home->connection().setKillSwitch(on);
}

std::optional<QString> SettingsActions::configured(QAnyStringView key) const {
    const QString address = m_preferences.readText(key);
    if (address.isEmpty())
        return std::nullopt;
    return address;
}

std::optional<QString> SettingsActions::helpAddress() const {
    return configured(PrefKey::faqUrl);
}

QString SettingsActions::termsAddress() const {
    return BackendLinks::legalTermsUrl(m_preferences);
}

std::optional<QString> SettingsActions::privacyAddress() const {
    return configured(PrefKey::privacyPolicy);
}

bool SettingsActions::isWebAddress(const QUrl& url) {
    return !url.host().isEmpty() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}
