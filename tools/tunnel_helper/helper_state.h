#pragma once
// The kill switch wish on disk, so the block is back after a restart or a reboot before any client connects.
// It fails closed: a file that is there but cannot be read or understood counts as armed, and a wish that cannot
// be written is an error for the caller, never a silent success.

#include "wireguard_config.h"

#include <QString>

#include <optional>

struct HelperState {
    bool armed = false;
    bool allowLocalNetwork = false;
    /// The last endpoint, let through the block so the next connect can reach it.
    std::optional<WireGuardEndpoint> endpoint;
};

struct LoadedState {
    HelperState state;
    /// Why the file was taken as armed; empty when it was read as written (or there was none).
    QString problem;
};

QString helperStatePath(const QString& stateDir);
LoadedState loadHelperState(const QString& stateDir);
/// Error text, or empty when the state is on disk.
QString saveHelperState(const QString& stateDir, const HelperState& state);
