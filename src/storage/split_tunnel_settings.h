#pragma once
// What the user excluded from the tunnel, as the preference store keeps it.

#include <QStringList>

class PreferenceStore;

struct SplitTunnelSettings {
    bool enabled = false;
    QStringList apps;   // absolute executable paths
    QStringList ranges; // canonical CIDR texts

    /// Whether a tunnel has to leave anything out: the switch is on and there is something to exclude.
    bool excludesAnything() const { return enabled && (!apps.isEmpty() || !ranges.isEmpty()); }
    bool operator==(const SplitTunnelSettings&) const = default;

    /// Entries that are not texts are skipped, so a damaged file never excludes something the user did not add.
    static SplitTunnelSettings read(const PreferenceStore& store);
    /// One durable write of the three keys; false when it did not reach the disk.
    bool write(PreferenceStore& store) const;
};
