#pragma once
// Writes a file that only its owner may read or write (mode 0600 on Linux, an owner-only ACL on Windows).

#include <QByteArray>
#include <QString>

/// Any earlier file at `path` is replaced, so no wider permissions carry over. False when it could not be written
/// whole; a partial file is removed.
bool writeOwnerOnlyFile(const QString& path, const QByteArray& content);
