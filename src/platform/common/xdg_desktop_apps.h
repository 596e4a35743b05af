#pragma once
// The applications of the XDG desktop menus: the .desktop entries in "applications" under $XDG_DATA_HOME (else
// ~/.local/share) and each folder of $XDG_DATA_DIRS (else /usr/local/share:/usr/share). An entry of the same file
// name in an earlier folder hides the later one, as on the desktop.

#include "platform/installed_apps.h"

#include <QByteArray>

#include <optional>

class XdgDesktopApps : public InstalledApps {
public:
    XdgDesktopApps(Environment& environment, FileSystem& files);

    QList<InstalledApp> list() const override;

    /// The entry as the menus show it, with its program as written in Exec (not yet looked up on PATH); nothing for
    /// an entry the menus hide or that starts no program.
    static std::optional<InstalledApp> parseEntry(const QByteArray& content);
    /// The program an Exec line starts: its first argument after the desktop entry's unquoting, past an "env" with
    /// its variable settings. Empty when the line has none.
    static QString execProgram(const QString& exec);

private:
    QStringList applicationFolders() const;
    /// `program` as an absolute path of an executable file, looked up on PATH when it is a bare name.
    QString resolve(const QString& program) const;

    Environment& m_environment;
    FileSystem& m_files;
};
