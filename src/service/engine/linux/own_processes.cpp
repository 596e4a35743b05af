/*
 * Resolves each wanted program to its canonical path, then scans the numeric entries of /proc and
 * collects every pid, other than this process, whose exe link points at one of those paths.
 */
#include "service/engine/linux/own_processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QList<qint64> ownProcessesRunning(const QStringList& executables) {
    QStringList wanted;
    for (const QString& executable : executables) {
        // Programs that do not exist resolve to an empty path and are dropped, so when none is
        // left the /proc scan is skipped.
        const QString resolved = QFileInfo(executable).canonicalFilePath();
        if (!resolved.isEmpty())
            wanted << resolved;
    }
    QList<qint64> found;
    if (wanted.isEmpty())
        return found;
    const qint64 self = QCoreApplication::applicationPid();
    // Another user's link cannot be read, so only this user's processes can match.
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        const QString executable = QFile::symLinkTarget(proc.filePath(entry + QStringLiteral("/exe")));
        if (!executable.isEmpty() && wanted.contains(executable))
            found << pid;
    }
    return found;
}
