#pragma once
// The desktop applications installed for the user, as the split-tunnelling page offers them for exclusion.

#include <QList>
#include <QString>

#include <memory>

class Environment;
class FileSystem;

struct InstalledApp {
    /// The name the desktop shows.
    QString name;
    /// The program the entry starts, as an absolute path.
    QString executable;
    /// The icon's theme name or absolute path; empty when the entry names none.
    QString icon;
    bool operator==(const InstalledApp&) const = default;
};

class InstalledApps {
public:
    virtual ~InstalledApps() = default;
    /// Every application the desktop shows in its menus whose program can be found, sorted by name.
    virtual QList<InstalledApp> list() const = 0;
};

/// The installed applications of the OS the client runs on; null where the client cannot exclude programs.
std::unique_ptr<InstalledApps> makeSystemInstalledApps(Environment& environment, FileSystem& files);
