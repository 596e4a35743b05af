#pragma once
// Turns a server's WireGuard settings (a ready configuration text or a JSON object of separate values) into the
// configuration text handed to WireGuard, and makes sure every tunnel has DNS servers and a keepalive.
// Pure: no files, no processes, no state. Log lines never contain the configuration (it holds the private key).

#include "model/vpn_config.h"

#include <QString>
#include <QStringList>

struct WgConfig {
    /// Lines separated by a line feed; empty when there is no configuration.
    QString text;
};

namespace WgConfigBuilder {
/// Empty when there is nothing to build from, or when a JSON setting's value cannot be written (see WgConfigValues).
WgConfig parseConfig(const VpnConfig& config);
/// Whether a tunnel could be made from this server's settings at all; checked before anything is torn down.
/// Logs nothing.
bool isUsable(const VpnConfig& config);
QString hardenConfig(const QString& text);
QString ensureDns(const QString& text);
QString ensureKeepalive(const QString& text);
/// `text` with each peer's AllowedIPs narrowed so that `excludedRanges` (CIDR texts) leave outside the tunnel,
/// written as the fewest ranges. The tunnel's DNS servers stay inside it; the peer's endpoint goes outside, since
/// without a route to everything WireGuard would otherwise send its own packets into the tunnel. A peer whose
/// endpoint is a name or whose AllowedIPs cannot be read is left as it was (everything stays inside). Unchanged
/// when no range is given.
QString excludeRanges(const QString& text, const QStringList& excludedRanges);
/// The header ("[Peer]" ...) of the section that line `index` belongs to; empty when there is none above it.
QString sectionAt(const QStringList& lines, qsizetype index);
} // namespace WgConfigBuilder
