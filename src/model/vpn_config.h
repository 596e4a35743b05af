#pragma once
#include <QString>

/// Input of a connect: the server's "wireguard_configuration" value, a WireGuard text or a JSON object text.
struct VpnConfig {
    QString config;
};
