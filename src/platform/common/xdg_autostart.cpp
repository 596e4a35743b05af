/*
 * Manages the desktop entry file in the XDG autostart folder. filePath locates the file from
 * XDG_CONFIG_HOME or HOME, and entry builds its content with the program path quoted for Exec.
 * isEnabled compares the file with that content, and setEnabled writes or removes it. A file whose
 * bytes differ from the current entry, for example after the program moved, reads as disabled
 * until it is rewritten.
 */
#include "platform/common/xdg_autostart.h"

#include "platform/environment.h"
#include "platform/file_system.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

XdgAutostart::XdgAutostart(Environment& environment, FileSystem& files, QString programPath)
    : m_environment(environment), m_files(files), m_programPath(std::move(programPath)) {}

QString XdgAutostart::filePath() const {
    QString config = m_environment.variable(QStringLiteral("XDG_CONFIG_HOME"));
    // The rules ask for an absolute path; anything else is ignored like an unset variable.
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        const QString home = m_environment.variable(QStringLiteral("HOME"));
        if (home.isEmpty())
            return {};
        config = QDir(home).filePath(QStringLiteral(".config"));
    }
    // With HOME=/home/u and XDG_CONFIG_HOME unset, this gives
    // /home/u/.config/autostart/korvanevpn.desktop.
    return QDir(config).filePath(QStringLiteral("autostart/") + fileName);
}

QString XdgAutostart::execArgument(const QString& argument) {
    QString escaped = argument;
    // Percent signs are doubled whether or not the argument is quoted, because Exec treats a
    // single % as a field code.
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // The test looks at the original argument, so a plain path such as /opt/app/bin comes back
    // unquoted.
    if (std::none_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); }))
        return escaped;
    QString quoted;
    for (QChar c : escaped) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // The entry's own escapes come on top: a backslash in a string value is written twice.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray XdgAutostart::entry() const {
    const QString exec = execArgument(m_programPath) + QLatin1Char(' ') + startedAtLoginArgument;
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=KorvaneVPN\n"
                          "Comment=Connect to KorvaneVPN at login\n"
                          "Exec=%1\n"
                          "Icon=korvanevpn\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec)
        .toUtf8();
}

bool XdgAutostart::isEnabled() const {
    const QString path = filePath();
    // A missing file reads as nullopt, which never equals the entry, so it counts as disabled.
    return !path.isEmpty() && m_files.readFile(path) == entry();
}

bool XdgAutostart::setEnabled(bool on) {
    const QString path = filePath();
    if (path.isEmpty())
        return false;
    if (!on)
        return !m_files.exists(path) || m_files.removeFile(path);
    // The autostart folder may not exist yet, so it is created before the write.
    return m_files.makePath(QFileInfo(path).path()) && m_files.writeFile(path, entry());
}
