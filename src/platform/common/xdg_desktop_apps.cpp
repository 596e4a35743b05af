/*
 * Lists the applications of the XDG desktop menus. applicationFolders builds the search order, and
 * list reads each .desktop file name once. parseEntry takes name, icon and Exec from the [Desktop
 * Entry] group, execProgram picks the started program out of Exec, and resolve turns it into an
 * absolute executable path. Results are deduplicated by file name (earliest folder wins) and by
 * resolved program, then sorted by name without regard to case.
 */
#include "platform/common/xdg_desktop_apps.h"

#include "platform/environment.h"
#include "platform/file_system.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace {

// The value escapes every string of an entry may use (\s, \n, \t, \r, \\).
QString unescapeValue(const QString& value) {
    QString result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == QLatin1Char('s'))
            result += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            result += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            result += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            result += QLatin1Char('\r');
        else
            result += next; // "\\" and anything the rules do not name
    }
    return result;
}

// Exec's arguments: separated by blanks, a quoted one inside double quotes where \" \` \$ \\ stand for the character.
QStringList execArguments(const QString& exec) {
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // Inside quotes a backslash takes the next character literally. For example, "a b" c
            // splits into the two arguments a b and c.
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                current += exec.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            // Setting inArgument at the opening quote lets "" produce an empty argument.
            quoted = inArgument = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            // Runs of blanks outside quotes end at most one argument and never produce empty ones.
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument is flushed even when its quote was never closed.
    if (inArgument)
        arguments << current;
    return arguments;
}

bool isVariableSetting(const QString& argument) {
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    // equals > 0 rejects "=x", and a slash before the equals sign marks a path such as ./a=b
    // rather than a setting.
    return equals > 0 && !argument.left(equals).contains(QLatin1Char('/'));
}

// The absolute folders of a path list; a relative one is ignored, as the XDG rules ask.
QStringList absoluteFolders(const QString& list) {
    QStringList folders;
    // Empty parts, as in "a::b" or a trailing colon, are dropped.
    for (const QString& folder : list.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    return folders;
}

} // namespace

XdgDesktopApps::XdgDesktopApps(Environment& environment, FileSystem& files)
    : m_environment(environment), m_files(files) {}

QString XdgDesktopApps::execProgram(const QString& exec) {
    const QStringList arguments = execArguments(exec);
    qsizetype at = 0;
    // "env NAME=value program ...": the program is what runs.
    if (!arguments.isEmpty() &&
        (arguments.first() == QLatin1String("env") || arguments.first().endsWith(QLatin1String("/env")))) {
        at = 1;
        // For "env -u HOME FOO=1 /usr/bin/app --x": -u consumes HOME (at goes to 3), FOO=1 moves
        // at to 4, and /usr/bin/app is returned. Any argument starting with '-' is skipped as an
        // option.
        while (at < arguments.size() &&
               (isVariableSetting(arguments.at(at)) || arguments.at(at).startsWith(QLatin1Char('-')))) {
            // These options take the next argument as their value.
            const bool takesValue = arguments.at(at) == QLatin1String("-u") || arguments.at(at) == QLatin1String("-C");
            at += takesValue ? 2 : 1;
        }
    }
    // An Exec holding only env and its settings starts no program and gives the empty text.
    return at < arguments.size() ? arguments.at(at) : QString();
}

std::optional<InstalledApp> XdgDesktopApps::parseEntry(const QByteArray& content) {
    InstalledApp app;
    QString exec;
    QString type;
    bool hidden = false;
    bool inMainGroup = false;
    for (const QString& rawLine : QString::fromUtf8(content).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Only keys inside the [Desktop Entry] group count; the keys of any other group are
            // skipped until the next header.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines without '=' are ignored.
        if (!inMainGroup || equals < 0)
            continue;
        // Localised keys ("Name[de]") are not the key itself.
        const QString key = line.left(equals).trimmed();
        // Value escapes are undone first; Exec's own quoting is undone later by execArguments, so
        // both layers apply.
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Name"))
            app.name = value;
        else if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("Icon"))
            app.icon = value;
        else if (key == QLatin1String("NoDisplay") || key == QLatin1String("Hidden"))
            hidden = hidden || value == QLatin1String("true");
    }
    app.executable = execProgram(exec);
    // Type must be exactly Application, and an entry without Name or without a program is dropped.
    if (type != QLatin1String("Application") || hidden || app.name.isEmpty() || app.executable.isEmpty())
        return std::nullopt;
    return app;
}

QStringList XdgDesktopApps::applicationFolders() const {
    QStringList data = absoluteFolders(m_environment.variable(QStringLiteral("XDG_DATA_HOME")));
    if (data.isEmpty()) {
        const QString home = m_environment.variable(QStringLiteral("HOME"));
        // A relative or empty HOME adds no user folder.
        if (QDir::isAbsolutePath(home))
            data << QDir(home).filePath(QStringLiteral(".local/share"));
    }
    QStringList shared = absoluteFolders(m_environment.variable(QStringLiteral("XDG_DATA_DIRS")));
    if (shared.isEmpty())
        shared = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    QStringList folders;
    // The user's data folder comes first, so its entries hide system ones of the same file name.
    for (const QString& folder : data + shared)
        folders << QDir(folder).filePath(QStringLiteral("applications"));
    return folders;
}

QString XdgDesktopApps::resolve(const QString& program) const {
    // A program named with a slash is never searched on PATH, and a relative path with a slash is
    // rejected.
    if (program.contains(QLatin1Char('/')))
        return QDir::isAbsolutePath(program) && m_files.isExecutable(program) ? QDir::cleanPath(program) : QString();
    // The first PATH folder holding an executable of that name wins.
    for (const QString& folder : absoluteFolders(m_environment.variable(QStringLiteral("PATH")))) {
        const QString candidate = QDir(folder).filePath(program);
        if (m_files.isExecutable(candidate))
            return QDir::cleanPath(candidate);
    }
    return QString();
}

QList<InstalledApp> XdgDesktopApps::list() const {
    QList<InstalledApp> apps;
    QSet<QString> seenFiles;
    QSet<QString> seenPrograms;
    for (const QString& folder : applicationFolders()) {
        for (const QString& file : m_files.listFiles(folder)) {
            // Names are compared bare, across all folders.
            if (!file.endsWith(QLatin1String(".desktop")) || seenFiles.contains(file))
                continue;
            // A file name is marked seen even when its entry fails to read or parse, so a hidden
            // entry in an earlier folder still hides a later one of the same name.
            seenFiles.insert(file);
            const std::optional<QByteArray> content = m_files.readFile(QDir(folder).filePath(file));
            std::optional<InstalledApp> app = content ? parseEntry(*content) : std::nullopt;
            if (!app)
                continue;
            // Exec's program becomes an absolute path here, and it is empty when it cannot be
            // found.
            app->executable = resolve(app->executable);
            // One entry per program: two menu entries starting the same program are one exclusion.
            if (app->executable.isEmpty() || seenPrograms.contains(app->executable))
                continue;
            seenPrograms.insert(app->executable);
            apps << *app;
        }
    }
    std::sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return apps;
}
