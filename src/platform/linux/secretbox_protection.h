#pragma once
// libsodium secretbox under a 32-byte master key; each purpose gets its own derived key.

#include "platform/data_protection.h"

class SecretboxProtection : public DataProtection {
public:
    static constexpr int keySize = 32;
    /// An empty key until setMasterKey: protect then yields empty blobs and unprotect fails.
    void setMasterKey(const QByteArray& key);
    bool hasKey() const { return m_masterKey.size() == keySize; }
    QByteArray protect(const QByteArray& plain, const QString& purpose) override;
    std::optional<QByteArray> unprotect(const QByteArray& blob, const QString& purpose) override;

    static QByteArray randomKey();

private:
    QByteArray purposeKey(const QString& purpose) const;
    QByteArray m_masterKey;
};
