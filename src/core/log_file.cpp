/*
 * Mirrors every Qt message into a size-capped file with one backup. install() sets the path and
 * the cap, and chains the message handler the first time only; uninstall() just clears the path,
 * so the handler stays but stops writing. lastLines reads the backup and then the current file.
 */
#include "core/log_file.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>

namespace {

QMutex guard;
QString installedPath;
qint64 installedCap = LogFile::defaultCapBytes;
QtMessageHandler previousHandler = nullptr;
bool installed = false;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QString path;
    qint64 cap = 0;
    {
        // Path and cap are copied under the lock so that the file write runs without holding
        // guard.
        QMutexLocker lock(&guard);
        path = installedPath;
        cap = installedCap;
    }
    if (!path.isEmpty())
        LogFile::append(path, message, cap);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

namespace LogFile {

void install(const QString& path, qint64 capBytes) {
    QMutexLocker lock(&guard);
    installedPath = path;
    installedCap = capBytes;
    // Later installs change only the path and cap, so previousHandler never ends up being this
    // handler.
    if (!installed) {
        previousHandler = qInstallMessageHandler(handler);
        installed = true;
    }
}

void uninstall() {
    QMutexLocker lock(&guard);
    installedPath.clear();
}

void append(const QString& path, const QString& line, qint64 capBytes) {
    // Lines may come from any thread (Qt's own warnings); one writer at a time keeps them whole.
    static QMutex writing;
    QMutexLocker lock(&writing);
    // When the file reaches the cap it is renamed to path.1, replacing the older backup, so there
    // are at most two files.
    if (QFile::exists(path) && QFile(path).size() >= capBytes) {
        const QString older = path + QStringLiteral(".1");
        QFile::remove(older);
        QFile::rename(path, older);
    }
    QFile file(path);
    // If the file cannot be opened, the line is dropped.
    if (!file.open(QIODevice::Append | QIODevice::Text, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    const QString stamped = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + line;
    file.write(stamped.toUtf8() + '\n');
}

QStringList lastLines(const QString& path, int count) {
    QStringList lines;
    // The backup is read first so that lines run from oldest to newest; files that are missing are
    // skipped.
    for (const QString& file : {path + QStringLiteral(".1"), path}) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        lines += QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return lines;
}

} // namespace LogFile
