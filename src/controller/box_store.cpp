#include "controller/box_store.h"

#include "utils/log.h"

#include <QDir>
#include <QFile>

BoxStore::BoxStore(QString documentsDir) : m_documentsDir(std::move(documentsDir)) {}

bool BoxStore::openBox() {
    QDir().mkpath(m_documentsDir);
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock that another run left behind is handled below, by deleting it, not by waiting for it to age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

bool BoxStore::initialize() {
    if (openBox())
        return true;
    if (QFile::exists(lockPath()))
        QFile::remove(lockPath());
    if (openBox())
        return true;
    logEvent("Prefs", QStringLiteral("The data box cannot be opened"));
    return false;
}
