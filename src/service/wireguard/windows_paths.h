#pragma once
// Every fixed path of the tunnel engine, computed on each use from the environment (TEMP and ProgramData, with
// the Windows defaults when unset), and the search for the WireGuard folder, which is cached until cleared.

#include <QString>

#include <optional>

class Environment;
class FileSystem;

class WindowsPaths {
public:
    explicit WindowsPaths(const Environment& environment) : m_environment(environment) {}

    QString appDir() const;
    QString tempDir() const;
    QString confDir() const;
    QString dataDir() const;
    /// The tunnel configuration file WireGuard builds the service from.
    QString confFile() const;
    QString installerFile() const;
    QString pendingConfigFile() const;
    QString elevatedScriptFile() const;
    QString elevatedLogFile() const;
    QString killSwitchOnScript() const;
    QString killSwitchOnLanScript() const;
    QString killSwitchOffScript() const;

private:
    QString programData() const;
    const Environment& m_environment;
};

/// Finds WireGuard for Windows: bundled beside the client, in the client's folder, or installed system-wide.
class WireGuardLocator {
public:
    WireGuardLocator(const WindowsPaths& paths, const FileSystem& files) : m_paths(paths), m_files(files) {}

    /// The cached folder; the first use searches (and logs where it was found).
    QString wgDir();
    QString wireguardExe() { return wgDir() + QStringLiteral("\\wireguard.exe"); }
    QString wgExe() { return wgDir() + QStringLiteral("\\wg.exe"); }
    /// Both programs are present.
    bool isInstalled();
    void clearCache() { m_cache.reset(); }

private:
    QString findWireGuardDir() const;
    const WindowsPaths& m_paths;
    const FileSystem& m_files;
    std::optional<QString> m_cache;
};
