#pragma once
// The syntax of each WireGuard setting a server sends as a separate JSON value. A value is written into the
// configuration as one line, so anything that could end that line or start another (a line break, a control
// character) or that is not the setting's syntax makes the server's configuration unusable. An empty value is
// written as it is (WireGuard refuses the tunnel later).

#include <QString>

namespace WgConfigValues {
enum class Setting { Key, Address, Dns, Mtu, Endpoint, AllowedIps, Keepalive };

/// Why `value` cannot be written for `setting`; empty when it can. Never contains the value (keys are secret).
QString problem(Setting setting, const QString& value);
} // namespace WgConfigValues
