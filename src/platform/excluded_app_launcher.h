#pragma once
// Starts a program whose traffic leaves outside the tunnel (split tunnelling). Only where the OS lets the client
// tag one program's traffic: on Linux through the cgroup the tunnel helper set up for the user; on Windows there is
// no launcher, and the settings page says per-program exclusion is not available there.

#include <QCoroTask>
#include <QString>

class ExcludedAppLauncher {
public:
    virtual ~ExcludedAppLauncher() = default;
    /// Starts `executable` (an absolute path) detached, outside the tunnel. Empty when it started; else why not,
    /// in words shown to the user.
    virtual QCoro::Task<QString> launch(QString executable) = 0;
};
