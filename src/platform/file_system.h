#pragma once
// File seam. Paths are native paths of the target system; the simulated Windows host keys files by Windows path.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual bool exists(const QString& path) const = 0;
    virtual bool isFile(const QString& path) const = 0;
    virtual bool isDirectory(const QString& path) const = 0;
    /// A file this user may run. Where the system marks no such right (the simulated Windows host) any file is.
    virtual bool isExecutable(const QString& path) const { return isFile(path); }
    virtual std::optional<QByteArray> readFile(const QString& path) const = 0;
    /// Replaces the file's content atomically; false when it could not be written.
    virtual bool writeFile(const QString& path, const QByteArray& content) = 0;
    virtual bool removeFile(const QString& path) = 0;
    /// Creates the folder and its parents; true when it exists afterwards.
    virtual bool makePath(const QString& path) = 0;
    /// Names of the files directly inside `path`.
    virtual QStringList listFiles(const QString& path) const = 0;
    /// Size in bytes, or -1 when the file does not exist.
    virtual qint64 fileSize(const QString& path) const = 0;
};

std::unique_ptr<FileSystem> makeSystemFileSystem();
