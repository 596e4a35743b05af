#pragma once
// The Linux data protection: a master key kept in the keyring (KeyVault), or in a 0600 file in the client's
// folder when no keyring exists. A key that exists anywhere is used before a new one is made, and a keyring that
// is slow to answer is waited for, never replaced: a new key would make every protected value unreadable.

#include "platform/linux/key_vault.h"
#include "platform/linux/secretbox_protection.h"
#include "core/clock.h"

#include <QString>

#include <memory>

class LinuxDataProtection final : public SecretboxProtection {
public:
    /// After this long without an answer the keyring is taken to wait for its password; the wait goes on.
    static constexpr Millis keychainLimit{5000};
    /// How long start-up waits for a keyring in all; past it this session runs without protected values.
    static constexpr Millis keychainPatience{60000};

    LinuxDataProtection(Clock& clock, QString keyFolder, std::unique_ptr<KeyVault> vault);
    QCoro::Task<> initialize() override;
    bool keyInProfileFile() const override { return m_keyInFile; }

private:
    QCoro::Task<std::optional<KeyVault::Answer>> readVault();
    QByteArray keyFromFile() const;
    QByteArray newKeyFile() const;

    Clock& m_clock;
    QString m_keyFolder;
    std::shared_ptr<KeyVault> m_vault;
    bool m_keyInFile = false;
};
