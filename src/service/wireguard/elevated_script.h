#pragma once
// The command script the elevated connect runs once as administrator: installs the tunnel service from the
// pending configuration, opens the service and the configuration folder to interactive users, locks the data
// folder to SYSTEM and Administrators, writes the kill switch scripts into it (the block, the block with the
// local network open, and its removal), registers the kill switch tasks,
// and (re)installs the privileged service when its program is beside the client.

#include <QString>

struct ElevatedScriptPaths {
    QString pending;
    QString log;
    QString confDir;
    QString conf;
    QString wireguardExe;
    QString dataDir;
    QString ksOn;
    QString ksOnLan;
    QString ksOff;
    QString appDir;
};

namespace ElevatedScript {
/// Lines ended by carriage return and line feed, the last one too.
QString build(const ElevatedScriptPaths& paths);
/// An echo argument for a line of a kill switch script: ">" and "&" escaped for cmd.
QString echoEscaped(const QString& line);
} // namespace ElevatedScript
