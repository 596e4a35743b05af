#pragma once
// The tray's picture for each connection state. Kept to this one function so a change of how the client draws its
// icons touches nothing else.

#include <QIcon>

enum class TrayState { disconnected, connecting, connected, blocking };

/// The client's mark with a dot in the state's colour at the lower right.
QIcon trayIconFor(TrayState state);
