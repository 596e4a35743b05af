#pragma once
// What the settings page does besides showing: the stored switches with their defaults, the PIN and kill switch
// changes that touch more than one key or the engine, and the addresses behind the help, terms and privacy
// links. The page keeps no copy: every read goes to the store.

#include <QAnyStringView>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

class DataProtection;
class HomeController;
class PreferenceStore;

class SettingsActions {
public:
    /// `home` may be null (no controller registered), and `protection` too (nothing to say about it then).
    SettingsActions(PreferenceStore& preferences, HomeController* home, const DataProtection* protection = nullptr);

    /// The stored boolean of a plain switch, with its default when absent.
    bool switchValue(QAnyStringView key) const;
    /// "auto_connect", "save_last_server", "multi_hop", "rotating_vpn": only the key changes.
    void setSwitch(QAnyStringView key, bool on);
    /// On or off together with the duress PIN.
    void setPinProtection(bool on);
    /// The user's kill switch choice, as the connection controller holds it.
    bool killSwitchOn() const;
    /// Stores the choice, then has the engine follow it; off also ends a kill-switch hold on the connection side
    /// at once. False when the engine could not change the block: the stored choice is then what is in force.
    QCoro::Task<bool> setKillSwitch(bool on);
    /// The secrets' key is kept in a file in the profile, as no keyring answered.
    bool secretsKeyInProfileFile() const;

    /// Nothing when the address is not configured.
    std::optional<QString> helpAddress() const;
    /// The configured terms, else the service's own terms page.
    QString termsAddress() const;
    std::optional<QString> privacyAddress() const;

    /// Only web addresses go to the system: a configured address comes from the backend, and anything else (a
    /// file, a program's own scheme) could start more than a browser. Such an address counts as one the system
    /// cannot open.
    static bool isWebAddress(const QUrl& url);

private:
    std::optional<QString> configured(QAnyStringView key) const;

    PreferenceStore& m_preferences;
    HomeController* m_home;
    const DataProtection* m_protection;
};
