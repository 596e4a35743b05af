#pragma once
// PIN hashes as libsodium's Argon2id strings ("$argon2id$v=19$m=...,t=...,p=1$salt$hash").

#include "platform/pin_hasher.h"

#include <cstddef>

class Argon2idPinHasher final : public PinHasher {
public:
    /// About 100 ms on a current desktop (bench_pin_hash): three passes over 32 MiB.
    static constexpr unsigned long long defaultOpsLimit = 3;
    static constexpr std::size_t defaultMemLimit = 32u * 1024u * 1024u;

    explicit Argon2idPinHasher(unsigned long long opsLimit = defaultOpsLimit, std::size_t memLimit = defaultMemLimit);
    QString hash(const QString& pin) const override;
    /// Argon2id at any parameters, PBKDF2 and the plain SHA-256 of older versions.
    bool verify(const QString& pin, const QString& stored) const override;
    bool isOutdated(const QString& stored) const override;

private:
    unsigned long long m_opsLimit;
    std::size_t m_memLimit;
};
