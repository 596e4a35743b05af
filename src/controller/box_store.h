#pragma once
// The box store: one box "data" in the documents folder, held open (locked) for the life of the process.

#include <QLockFile>
#include <QString>

#include <memory>

class BoxStore {
public:
    explicit BoxStore(QString documentsDir);
    /// Opens the box; a lock left behind by an ended run is deleted and the open tried once more.
    /// False when the box still cannot be opened.
    bool initialize();
    bool isOpen() const { return m_lock && m_lock->isLocked(); }
    QString lockPath() const { return m_documentsDir + QStringLiteral("/data.lock"); }

private:
    bool openBox();

    QString m_documentsDir;
    std::unique_ptr<QLockFile> m_lock;
};
