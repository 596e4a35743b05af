#pragma once
// Keeps the client's log lines in a file of the app's data folder, for a diagnostics report: every line that goes
// to the debug output also goes there, with its time. The file is owner-only and capped: past the cap it becomes
// "<name>.1" (replacing the one before) and a new file starts, so at most twice the cap is kept.

#include <QString>
#include <QStringList>

namespace LogFile {

inline constexpr qint64 defaultCapBytes = 1024 * 1024;
/// The file's name in the app's data folder.
inline const QString fileName = QStringLiteral("korvanevpn.log");

/// From now on log lines also go to `path` (the earlier handler still gets them). Once per process; a later call
/// moves the file.
void install(const QString& path, qint64 capBytes = defaultCapBytes);
/// Stops writing to the file; the earlier handler stays.
void uninstall();
/// Appends one line (used by the handler; tests call it directly).
void append(const QString& path, const QString& line, qint64 capBytes = defaultCapBytes);
/// The last `count` lines of the file and its predecessor, oldest first.
QStringList lastLines(const QString& path, int count);

} // namespace LogFile
