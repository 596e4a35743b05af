#pragma once
// Text values under the running user's own registry hive (HKEY_CURRENT_USER) on Windows. The simulated Windows
// host of the tests keeps them in memory.

#include <QString>

#include <memory>
#include <optional>

class UserRegistry {
public:
    virtual ~UserRegistry() = default;
    /// Nothing when the value is missing, not text, or unreadable.
    virtual std::optional<QString> readString(const QString& subKey, const QString& name) const = 0;
    /// Creates the key when needed; false when it could not be written.
    virtual bool writeString(const QString& subKey, const QString& name, const QString& value) = 0;
    /// True when the value is gone afterwards (also when it was never there).
    virtual bool removeValue(const QString& subKey, const QString& name) = 0;
};
