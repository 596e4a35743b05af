/*
 * Keeps preferences as two JSON objects held in step: m_values with the plain values readers see,
 * and m_disk with the form the file holds, where keys that PrefKey::isProtected names are wrapped
 * by DataProtection. open() fills both from the file. write, writeAll, remove and wipe change both
 * maps and then persist() replaces the whole file. m_unreadable stops every replace after a failed
 * read, and m_diskCurrent records whether the file matches m_disk, which lets isOnDisk and
 * isAbsentOnDisk skip writes that would change nothing.
 */
#include "storage/preference_store.h"

#include "storage/pref_keys.h"
#include "platform/data_protection.h"
#include "core/log.h"
#include "core/whole_number.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>

namespace {
// The one member name that marks a stored object as a protected blob; fromDisk treats every other
// stored value as plain.
constexpr auto protectedTag = "$protected";

// The same purpose text goes to protect and unprotect for a key, e.g. "preference:bearer_token".
QString purposeFor(const QString& key) {
    return QStringLiteral("preference:") + key;
}
} // namespace

PreferenceStore::PreferenceStore(QString filePath, DataProtection& protection)
    : m_filePath(std::move(filePath)), m_protection(protection) {}

// Everything is reset first, so a missing file leaves an empty store whose file counts as current;
// the first write that changes something creates the file.
void PreferenceStore::open() {
    m_values = {};
    m_disk = {};
    m_unreadable = false;
    m_diskCurrent = true;
    QFile file(m_filePath);
    if (!file.exists())
        return;
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray content = opened ? file.readAll() : QByteArray();
    if (!opened || file.error() != QFileDevice::NoError) {
        // Locked or not ours to read is no sign of damage: the file stays as it is, and so does every value in it.
        m_unreadable = true;
        m_diskCurrent = false;
        logEvent("Prefs", QStringLiteral("Preference file cannot be read (%1); running on defaults without "
                                         "writing over it")
                              .arg(file.errorString()));
        return;
    }
    file.close();
    const QJsonDocument document = QJsonDocument::fromJson(content);
    // Invalid JSON, or a top-level array, is renamed to the path plus ".corrupt-" and the current
    // milliseconds; m_diskCurrent stays true with an empty m_disk, so the file counts as absent.
    if (!document.isObject()) {
        const QString aside =
            m_filePath + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        QFile::rename(m_filePath, aside);
        logEvent("Prefs",
                 QStringLiteral("Preference file unreadable; moved aside to %1 and starting empty").arg(aside));
        return;
    }
    m_disk = document.object();
    // A value fromDisk cannot open stays in m_disk but not in m_values: readers see it as absent,
    // while the file keeps it until that key is written or removed.
    for (auto it = m_disk.constBegin(); it != m_disk.constEnd(); ++it) {
        if (const auto value = fromDisk(it.key(), it.value()))
            m_values.insert(it.key(), *value);
    }
}

std::optional<QJsonValue> PreferenceStore::read(QAnyStringView key) const {
    const auto it = m_values.constFind(key.toString());
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool PreferenceStore::readBool(QAnyStringView key, bool fallback) const {
    if (const auto value = boolValue(key))
        return *value;
    // Older writers stored this one switch as text.
    if (QAnyStringView::equal(key, PrefKey::multiHop) && textValue(key) == QLatin1String("true"))
        return true;
    // A stored value of another type falls through too, e.g. save_last_server stored as the text
    // "yes" reads true through its absent value.
    const QJsonValue absent = PrefKey::absentValue(key);
    return absent.isBool() ? absent.toBool() : fallback;
}

qint64 PreferenceStore::readInt(QAnyStringView key, qint64 fallback) const {
    if (const auto value = intValue(key))
        return *value;
    const QJsonValue absent = PrefKey::absentValue(key);
    // Only rotating_vpn_interval has a numeric absent value, so it reads 10 when absent or not a
    // number; every other key reads fallback.
    return absent.isDouble() ? absent.toInteger() : fallback;
}

QString PreferenceStore::readText(QAnyStringView key) const {
    return textValue(key).value_or(QString());
}

std::optional<bool> PreferenceStore::boolValue(QAnyStringView key) const {
    const auto value = read(key);
    if (!value || !value->isBool())
        return std::nullopt;
    return value->toBool();
}

std::optional<qint64> PreferenceStore::intValue(QAnyStringView key) const {
    const auto value = read(key);
    if (!value || !value->isDouble())
        return std::nullopt;
    return wholeNumber(value->toDouble());
}

std::optional<QString> PreferenceStore::textValue(QAnyStringView key) const {
    const auto value = read(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

bool PreferenceStore::write(QAnyStringView key, const QJsonValue& value) {
    const QString name = key.toString();
    if (value.isUndefined() || value.isNull())
        return remove(key);
    if (isOnDisk(name, value))
        return true;
    const std::optional<QJsonValue> onDisk = toDisk(name, value);
    if (!onDisk) {
        // Storing an empty blob would lose the secret at the next start; the previous value stays.
        logEvent("Prefs", QStringLiteral("Cannot protect the value of %1; it was not stored").arg(name));
        return false;
    }
    // Memory changes before persist, so a failed replace still leaves the new value readable;
    // m_diskCurrent then stays false and the next write replaces the file again.
    m_values.insert(name, value);
    m_disk.insert(name, *onDisk);
    return persist();
}

bool PreferenceStore::writeAll(const QList<std::pair<QString, QJsonValue>>& values) {
    // Nothing to do when every entry already matches the file: null entries must be absent from
    // it, the others held as they must be stored.
    if (std::all_of(values.begin(), values.end(), [this](const auto& entry) {
            const auto& [name, value] = entry;
            return value.isUndefined() || value.isNull() ? isAbsentOnDisk(name) : isOnDisk(name, value);
        }))
        return true;
    // Every value is made ready for the disk first: one that cannot be protected leaves the whole batch unwritten.
    QList<std::pair<QString, std::optional<QJsonValue>>> ready;
    for (const auto& [name, value] : values) {
        if (value.isUndefined() || value.isNull()) {
            ready.append({name, std::nullopt});
            continue;
        }
        std::optional<QJsonValue> onDisk = toDisk(name, value);
        if (!onDisk) {
            logEvent("Prefs", QStringLiteral("Cannot protect the value of %1; nothing was stored").arg(name));
            return false;
        }
        ready.append({name, std::move(onDisk)});
    }
    // ready has the same order and length as values, so index i pairs each key with its prepared
    // form; a key listed twice ends with its last entry.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString& name = values.at(i).first;
        if (!ready.at(i).second) {
            m_values.remove(name);
            m_disk.remove(name);
            continue;
        }
        m_values.insert(name, values.at(i).second);
        m_disk.insert(name, *ready.at(i).second);
    }
    return persist();
}

bool PreferenceStore::remove(QAnyStringView key) {
    const QString name = key.toString();
    // A key held only in m_disk, such as a blob that could not be opened, is not absent here, so
    // removing it still replaces the file.
    if (isAbsentOnDisk(name))
        return true;
    m_values.remove(name);
    m_disk.remove(name);
    return persist();
}

bool PreferenceStore::wipe() {
    m_values = {};
    m_disk = {};
    return persist();
}

std::optional<QJsonValue> PreferenceStore::toDisk(const QString& key, const QJsonValue& value) const {
    if (!PrefKey::isProtected(key))
        return value;
    // Wrapping in a one-element array makes any JSON value, a bare string or number too, a valid
    // document; fromDisk accepts exactly one element back.
    const QByteArray plain = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    const QByteArray blob = m_protection.protect(plain, purposeFor(key));
    if (blob.isEmpty())
        return std::nullopt;
    return QJsonObject{{QLatin1String(protectedTag), QString::fromLatin1(blob.toBase64())}};
}

std::optional<QJsonValue> PreferenceStore::fromDisk(const QString& key, const QJsonValue& stored) const {
    const QJsonObject tagged = stored.toObject();
    if (!stored.isObject() || !tagged.contains(QLatin1String(protectedTag)))
        return stored; // a plain value: kept as it is, protected on its next write
    const QByteArray blob = QByteArray::fromBase64(tagged.value(QLatin1String(protectedTag)).toString().toLatin1());
    const auto plain = m_protection.unprotect(blob, purposeFor(key));
    // A failed unprotect, text that is not a JSON array, or an array without exactly one element
    // all end as an absent value.
    const QJsonArray wrapped = plain ? QJsonDocument::fromJson(*plain).array() : QJsonArray();
    if (wrapped.size() != 1) {
        logEvent("Prefs", QStringLiteral("Protected value of %1 cannot be opened; treating it as absent").arg(key));
        return std::nullopt;
    }
    return wrapped.first();
}

bool PreferenceStore::isOnDisk(const QString& name, const QJsonValue& value) const {
    // After a failed replace or an unread file the file's contents are unknown, so no write is
    // skipped.
    if (!m_diskCurrent)
        return false;
    const auto held = m_values.constFind(name);
    if (held == m_values.constEnd() || *held != value)
        return false;
    // A plain value from an older file is still to be protected by this write.
    const QJsonObject stored = m_disk.value(name).toObject();
    // A protected key matches only when its stored form is the tagged object, e.g. a plain
    // bearer_token from an older file is written again with the same value, now protected.
    return !PrefKey::isProtected(name) || stored.contains(QLatin1String(protectedTag));
}

bool PreferenceStore::isAbsentOnDisk(const QString& name) const {
    return m_diskCurrent && !m_values.contains(name) && !m_disk.contains(name);
}

bool PreferenceStore::persist() {
    // Cleared before trying, so every early return below leaves later writes unskipped.
    m_diskCurrent = false;
    if (m_unreadable)
        return false;
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed save
    // leaves the previous file whole.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        logEvent("Prefs", QStringLiteral("Cannot write the preference file: %1").arg(file.errorString()));
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(m_disk).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        logEvent("Prefs", QStringLiteral("Cannot save the preference file: %1").arg(file.errorString()));
        return false;
    }
    m_diskCurrent = true;
    return true;
}
