#include "platform/owner_only_file.h"

#include <QFile>

bool writeOwnerOnlyFile(const QString& path, const QByteArray& content) {
    // Removed first: opening an existing file keeps its permissions, and only a new file gets the owner-only ones
    // from the start (no moment where it is readable by others).
    if (QFile::exists(path) && !QFile::remove(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const bool written = file.write(content) == content.size() && file.flush();
    file.close();
    if (!written)
        QFile::remove(path);
    return written;
}
