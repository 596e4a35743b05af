#pragma once
// The helper's typed commands. A request line becomes one of these only when every field is known and checked.

#include "wireguard_config.h"

#include <QByteArray>
#include <QString>

#include <variant>

struct BringUpRequest {
    WireGuardConfig config;
};
struct SwitchPeerRequest {
    WireGuardConfig config;
};
struct BringDownRequest {};
struct KillSwitchRequest {
    bool on = false;
    bool allowLocalNetwork = false;
};
struct StatusRequest {};

using HelperRequest =
    std::variant<BringUpRequest, SwitchPeerRequest, BringDownRequest, KillSwitchRequest, StatusRequest>;

struct RequestError {
    QString message;
};

/// Parses one request line; `interfaceName` is the only interface a request may name.
std::variant<HelperRequest, RequestError> parseHelperRequest(const QByteArray& line, const QString& interfaceName);
