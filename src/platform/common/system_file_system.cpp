/*
 * Implements FileSystem over Qt's file classes: queries go through QFileInfo, reads through QFile,
 * and writes through QSaveFile.
 */
#include "platform/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

class SystemFileSystem final : public FileSystem {
public:
    bool exists(const QString& path) const override { return QFileInfo::exists(path); }
    bool isFile(const QString& path) const override { return QFileInfo(path).isFile(); }
    bool isDirectory(const QString& path) const override { return QFileInfo(path).isDir(); }
    // A directory with its execute bit set still answers false.
    bool isExecutable(const QString& path) const override {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable();
    }

    // Only a failed open gives nothing; an empty file gives an empty array.
    std::optional<QByteArray> readFile(const QString& path) const override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    // QSaveFile writes to a temporary file and replaces the target only on commit, so after any
    // failure the old content stays.
    bool writeFile(const QString& path, const QByteArray& content) override {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (file.write(content) != content.size()) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    }

    bool removeFile(const QString& path) override { return QFile::remove(path); }
    bool makePath(const QString& path) override { return QDir().mkpath(path); }
    // Returns names only, without the directory part; a missing directory gives an empty list.
    QStringList listFiles(const QString& path) const override { return QDir(path).entryList(QDir::Files); }

    qint64 fileSize(const QString& path) const override {
        QFileInfo info(path);
        // Gives -1 for a missing path or a directory, so 0 always means an empty file.
        return info.isFile() ? info.size() : -1;
    }
};

} // namespace

std::unique_ptr<FileSystem> makeSystemFileSystem() {
    return std::make_unique<SystemFileSystem>();
}
