#include "controller/settings_actions.h"

#include "controller/home_controller.h"
#include "controller/pref_keys.h"
#include "controller/preference_store.h"
#include "service/unified_vpn_engine.h"
#include "utils/log.h"
#include "utils/my_helper.h"

#include <QPointer>

#include <exception>

SettingsActions::SettingsActions(PreferenceStore& preferences, HomeController* home)
    : m_preferences(preferences), m_home(home) {}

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

QCoro::Task<bool> SettingsActions::setKillSwitch(bool on) {
    m_preferences.write(PrefKey::killSwitch, on);
    QPointer<HomeController> home(m_home);
    try {
        co_await UnifiedVpnEngine::updateKillSwitch(on);
    } catch (const std::exception& error) {
        logEvent("VPN", QStringLiteral("Kill switch change failed: %1").arg(QString::fromUtf8(error.what())));
        co_return false;
    }
    if (!on && home)
        home->connection().onKillSwitchTurnedOff();
    co_return true;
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
    return MyHelper::legalTermsUrl(m_preferences);
}

std::optional<QString> SettingsActions::privacyAddress() const {
    return configured(PrefKey::privacyPolicy);
}

bool SettingsActions::isWebAddress(const QUrl& url) {
    return !url.host().isEmpty() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}
