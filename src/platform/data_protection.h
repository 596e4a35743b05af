#pragma once
// Per-user protection of secrets at rest (DPAPI on Windows; libsodium with a keychain-held key on Linux).

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class DataProtection {
public:
    virtual ~DataProtection() = default;
    /// Makes the key material ready; called once at start-up before anything is protected.
    virtual QCoro::Task<> initialize() { co_return; }
    /// `purpose` separates uses: a blob protected for one purpose does not open for another.
    virtual QByteArray protect(const QByteArray& plain, const QString& purpose) = 0;
    /// Nothing when the blob was tampered with, is for another purpose or another user.
    virtual std::optional<QByteArray> unprotect(const QByteArray& blob, const QString& purpose) = 0;
    /// The key lives in a file in the user's profile (no keyring answered): whoever can read the profile can read
    /// the secrets. The user is told so.
    virtual bool keyInProfileFile() const { return false; }
};

class Clock;

/// `keyFolder` holds the fall-back key file when no keychain answers.
std::unique_ptr<DataProtection> makeSystemDataProtection(Clock& clock, const QString& keyFolder);
