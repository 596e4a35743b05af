#pragma once
// Who the client runs as.

/// True when the process runs with the system's administrator identity (root on Linux); Windows never counts.
bool runningAsRoot();
