#pragma once
// The one key-value store of the client: typed JSON values in a file per OS user.
// Every write is on disk (atomically replaced) before write() returns, so a process ended at once loses
// nothing; a write that would change nothing leaves the file alone (a replace waits for the disk). Protected keys
// (PrefKey::isProtected) reach the disk only through DataProtection; a plain value found there from an older file is
// still read and gets protected on its next write. All handles are the same object: every piece of the client holds a
// reference to the one store.

#include <QAnyStringView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class DataProtection;

class PreferenceStore {
public:
    PreferenceStore(QString filePath, DataProtection& protection);

    /// Loads the file. A file that was read and is not valid JSON is moved aside and the store starts empty.
    /// A file that cannot be read is left alone: the store runs on defaults and writes stay in memory.
    void open();
    QString filePath() const { return m_filePath; }

    /// The stored value, or nothing when absent.
    std::optional<QJsonValue> read(QAnyStringView key) const;
    bool contains(QAnyStringView key) const { return read(key).has_value(); }

    /// Typed reads: the stored value when it has the type, else the key's absent value, else `fallback`.
    /// readBool also takes the text "true" as on for "multi_hop".
    bool readBool(QAnyStringView key, bool fallback = false) const;
    qint64 readInt(QAnyStringView key, qint64 fallback = 0) const;
    QString readText(QAnyStringView key) const;
    /// Only a stored boolean; anything else is nothing.
    std::optional<bool> boolValue(QAnyStringView key) const;
    std::optional<qint64> intValue(QAnyStringView key) const;
    std::optional<QString> textValue(QAnyStringView key) const;

    /// True when the write reached the disk. A protected value that cannot be protected is not stored.
    bool write(QAnyStringView key, const QJsonValue& value);
    bool write(QAnyStringView key, const char* text) { return write(key, QJsonValue(QString::fromUtf8(text))); }
    /// Several keys as one durable replace of the file instead of one per key: what a caller writes together
    /// reaches the disk together. A null value removes its key. True when the file was replaced.
    bool writeAll(const QList<std::pair<QString, QJsonValue>>& values);
    bool remove(QAnyStringView key);
    bool wipe();

private:
    std::optional<QJsonValue> toDisk(const QString& key, const QJsonValue& value) const;
    std::optional<QJsonValue> fromDisk(const QString& key, const QJsonValue& stored) const;
    /// The file already holds `value` for `name` as it must be stored: writing it again would change nothing.
    bool isOnDisk(const QString& name, const QJsonValue& value) const;
    bool isAbsentOnDisk(const QString& name) const;
    bool persist();

    QString m_filePath;
    DataProtection& m_protection;
    QJsonObject m_values;       // plain values, as readers see them
    QJsonObject m_disk;         // what the file holds, protected where required
    bool m_unreadable = false;  // the file exists but could not be read: never written over
    bool m_diskCurrent = false; // the file holds m_disk: the last open or replace went through
};
