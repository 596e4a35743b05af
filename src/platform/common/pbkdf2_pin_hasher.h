#pragma once
// PIN hashes as PBKDF2-HMAC-SHA256 (the form on Windows, where libsodium is not available).

#include "platform/pin_hasher.h"

class Pbkdf2PinHasher final : public PinHasher {
public:
    /// About 100 ms on a current desktop (bench_pin_hash).
    static constexpr int defaultIterations = 40'000;
    static constexpr int saltSize = 16;

    explicit Pbkdf2PinHasher(int iterations = defaultIterations) : m_iterations(iterations) {}
    QString hash(const QString& pin) const override;
    /// PBKDF2 at any iteration count, and the plain SHA-256 of older versions.
    bool verify(const QString& pin, const QString& stored) const override;
    bool isOutdated(const QString& stored) const override;

private:
    int m_iterations;
};
