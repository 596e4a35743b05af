#pragma once
// Why a start did not end connected, in the terms the user is told (the detail goes to the log).

#include <QMetaType>
#include <QString>

enum class StartFailureKind {
    /// The privileged helper does not listen (not running, or this user may not reach it).
    HelperUnreachable,
    /// The helper refused the request; the detail is its reason.
    HelperRefused,
    /// The client is set to a tunnel interface other than the one the helper manages.
    InterfaceMismatch,
    /// The tunnel came up but the server never completed a WireGuard handshake.
    ServerSilent,
    /// The server's WireGuard configuration cannot be used.
    ConfigUnusable,
    /// The firewall rules (kill switch) could not be applied.
    FirewallFailed,
    /// WireGuard is not installed and could not be installed.
    WireGuardMissing,
    /// The tunnel could not be started for another reason (declined elevation, a tool that failed).
    TunnelNotStarted,
};

struct StartFailure {
    StartFailureKind kind = StartFailureKind::TunnelNotStarted;
    /// The technical reason, for the log; may be empty.
    QString detail;
};

Q_DECLARE_METATYPE(StartFailure)
