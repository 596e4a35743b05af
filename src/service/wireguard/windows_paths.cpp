/*
 * Derives the file and folder paths the Windows tunnel engine uses from the environment, and finds
 * the WireGuard programs. Temporary files (installer, pending configuration, elevated script and
 * its log) go under TEMP. The WireGuard configuration folder and the data folder with the kill
 * switch scripts go under ProgramData. Each variable has a fixed fallback when it is empty. The
 * locator searches for the WireGuard folder once, caches its choice, and returns the system
 * install folder when nothing is found.
 */
#include "service/wireguard/windows_paths.h"

#include "platform/environment.h"
#include "platform/file_system.h"
#include "service/wireguard/tunnel_names.h"
#include "core/log.h"

namespace {
const QLatin1StringView systemWireGuardDir{"C:\\Program Files\\WireGuard"};
}

QString WindowsPaths::appDir() const {
    return m_environment.applicationDir();
}

QString WindowsPaths::tempDir() const {
    const QString temp = m_environment.variable(QStringLiteral("TEMP"));
    // An empty or unset TEMP gives C:\Temp; the folder is not created here.
    return temp.isEmpty() ? QStringLiteral("C:\\Temp") : temp;
}

QString WindowsPaths::programData() const {
    const QString value = m_environment.variable(QStringLiteral("ProgramData"));
    return value.isEmpty() ? QStringLiteral("C:\\ProgramData") : value;
}

QString WindowsPaths::confDir() const {
    return programData() + QStringLiteral("\\WireGuard\\Configurations");
}

QString WindowsPaths::dataDir() const {
    return programData() + QStringLiteral("\\KorvaneVPN");
}

QString WindowsPaths::confFile() const {
    // For example, "<ProgramData>\WireGuard\Configurations\" followed by the tunnel name and
    // ".conf".
    return confDir() + QLatin1Char('\\') + TunnelNames::tunnel + QStringLiteral(".conf");
}

QString WindowsPaths::installerFile() const {
    return tempDir() + QStringLiteral("\\wireguard-installer.exe");
}

QString WindowsPaths::pendingConfigFile() const {
    return tempDir() + QStringLiteral("\\wg_pending.conf");
}

QString WindowsPaths::elevatedScriptFile() const {
    return tempDir() + QStringLiteral("\\wg_connect.bat");
}

QString WindowsPaths::elevatedLogFile() const {
    return tempDir() + QStringLiteral("\\wg_elevated.log");
}

QString WindowsPaths::killSwitchOnScript() const {
    return dataDir() + QStringLiteral("\\ks_on.cmd");
}

QString WindowsPaths::killSwitchOnLanScript() const {
    return dataDir() + QStringLiteral("\\ks_on_lan.cmd");
}

QString WindowsPaths::killSwitchOffScript() const {
    return dataDir() + QStringLiteral("\\ks_off.cmd");
}

QString WireGuardLocator::wgDir() {
    // The first result is kept for the locator's lifetime, including the fallback for "not found",
    // so an installation made later is not seen through this object.
    if (!m_cache)
        m_cache = findWireGuardDir();
    return *m_cache;
}

bool WireGuardLocator::isInstalled() {
    // Both programs must exist as regular files.
    return m_files.isFile(wireguardExe()) && m_files.isFile(wgExe());
}

// The bundled subfolder wins over the app folder, which wins over the system install folder.
QString WireGuardLocator::findWireGuardDir() const {
    const QString appDir = m_paths.appDir();
    const QString bundled = appDir + QStringLiteral("\\wireguard");
    if (m_files.isFile(bundled + QStringLiteral("\\wireguard.exe"))) {
        logEvent("WG", QStringLiteral("Using bundled WireGuard from ") + bundled);
        return bundled;
    }
    if (m_files.isFile(appDir + QStringLiteral("\\wireguard.exe"))) {
        logEvent("WG", QStringLiteral("Using WireGuard from app dir ") + appDir);
        return appDir;
    }
    if (m_files.exists(systemWireGuardDir + QStringLiteral("\\wireguard.exe"))) {
        logEvent("WG", QStringLiteral("Using system WireGuard from ") + systemWireGuardDir);
        return systemWireGuardDir;
    }
    logEvent("WG", QStringLiteral("WireGuard not found anywhere"));
    // A folder is returned even when nothing was found, so callers always get a path to build on.
    return systemWireGuardDir;
}
