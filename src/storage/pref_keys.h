#pragma once
// Every preference key of the client, with the value its readers assume when the key is absent.

#include <QAnyStringView>
#include <QJsonValue>
#include <QLatin1StringView>

namespace PrefKey {
inline constexpr QLatin1StringView bearerToken{"bearer_token"};
inline constexpr QLatin1StringView cachedUser{"cached_user"};
inline constexpr QLatin1StringView isPinSet{"is_pin_set"};
inline constexpr QLatin1StringView isPinEnabled{"is_pin_enabled"};
inline constexpr QLatin1StringView isDuressPinSet{"is_duress_pin_set"};
inline constexpr QLatin1StringView isDuressPinEnabled{"is_duress_pin_enabled"};
inline constexpr QLatin1StringView pinHashLocal{"pin_hash_local"};
inline constexpr QLatin1StringView duressPinHashLocal{"duress_pin_hash_local"};
inline constexpr QLatin1StringView skipPinCheck{"skip_pin_check"};
inline constexpr QLatin1StringView isBiometricEnabled{"is_biometric_enabled"};
inline constexpr QLatin1StringView selectedServer{"selected_server"};
inline constexpr QLatin1StringView saveLastServer{"save_last_server"};
inline constexpr QLatin1StringView autoConnect{"auto_connect"};
/// The user's kill switch choice; written only through ConnectionController::setKillSwitch, which hands it to the
/// engine with every call.
inline constexpr QLatin1StringView killSwitch{"kill_switch"};
/// With the kill switch armed, the private ranges stay reachable (Linux; off unless the user turns it on).
inline constexpr QLatin1StringView allowLocalNetwork{"allow_local_network"};
/// Split tunnelling: on or off (off when absent), the excluded programs (a JSON array of absolute executable
/// paths) and the excluded address ranges (a JSON array of CIDR texts). Excluded traffic leaves outside the tunnel.
inline constexpr QLatin1StringView splitTunnel{"split_tunnel"};
inline constexpr QLatin1StringView splitTunnelApps{"split_tunnel_apps"};
inline constexpr QLatin1StringView splitTunnelRanges{"split_tunnel_ranges"};
inline constexpr QLatin1StringView vpnConnectedStartTime{"vpnConnectedStartTime"};
inline constexpr QLatin1StringView vpnCleanShutdown{"vpn_clean_shutdown"};
inline constexpr QLatin1StringView vpnDataConsentGiven{"vpn_data_consent_given"};
inline constexpr QLatin1StringView multiHop{"multi_hop"};
inline constexpr QLatin1StringView multiHopServers{"multi_hop_servers"};
inline constexpr QLatin1StringView rotatingVpn{"rotating_vpn"};
inline constexpr QLatin1StringView rotatingVpnInterval{"rotating_vpn_interval"};
inline constexpr QLatin1StringView nextRotationTime{"nextRotationTime"};
/// The Windows engine's record of what its firewall block does (in force; holding the machine with no tunnel), kept
/// so that a run after a crash knows what the last one left behind. Not a choice: never read as the user's wish.
inline constexpr QLatin1StringView killSwitchArmed{"kill_switch_armed"};
inline constexpr QLatin1StringView killSwitchBlocking{"kill_switch_blocking"};
inline constexpr QLatin1StringView darkMode{"dark_mode"};
inline constexpr QLatin1StringView privacyPolicy{"privacy_policy"};
inline constexpr QLatin1StringView termsCondition{"terms_condition"};
inline constexpr QLatin1StringView faqUrl{"faq_url"};
inline constexpr QLatin1StringView contractUrl{"contract_url"};
inline constexpr QLatin1StringView notification{"notification"};
/// Closing the window hides it to the tray instead of ending the process (where a tray exists).
inline constexpr QLatin1StringView keepRunningInTray{"keep_running_in_tray"};
inline constexpr QLatin1StringView adsInterVal{"adsInterVal"};
inline constexpr QLatin1StringView saveAdsInterVal{"save_adsInterVal"};

// Removed at sign-out; nothing else writes or reads them.
inline constexpr QLatin1StringView userName{"user_name"};
inline constexpr QLatin1StringView userEmail{"user_email"};
inline constexpr QLatin1StringView userId{"user_id"};
inline constexpr QLatin1StringView loginMode{"login_mode"};
inline constexpr QLatin1StringView userPin{"user_pin"};
inline constexpr QLatin1StringView duressPin{"duress_pin"};

/// What readers assume for an absent key: true for the two "keep" flags and "notification", 10 minutes for the
/// rotation interval, and null (the key's own "absent" meaning) for every other key.
QJsonValue absentValue(QAnyStringView key);

/// Keys whose values exist on disk only in protected form: credentials, a private key, PIN hashes.
bool isProtected(QAnyStringView key);
} // namespace PrefKey
