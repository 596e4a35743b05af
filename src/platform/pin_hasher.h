#pragma once
// Salted, deliberately slow hashes of the app and duress PINs: six digits hashed fast and unsalted are read back
// from a copied profile in seconds. The stored text names its algorithm and parameters, so a verifier reads every
// form the client ever wrote, including the plain SHA-256 of older versions (accepted, then rewritten).

#include <QString>

#include <memory>

class PinHasher {
public:
    virtual ~PinHasher() = default;
    /// The current form under a fresh random salt; empty when hashing failed. Takes about 100 ms with the real
    /// parameters, so it runs off the UI thread; implementations keep no state and may run on several threads.
    virtual QString hash(const QString& pin) const = 0;
    /// Whether `stored` is a hash of `pin` in any form this hasher reads; a corrupt or unknown value never matches.
    virtual bool verify(const QString& pin, const QString& stored) const = 0;
    /// Whether `stored` is not in the current form with the current parameters (it is rewritten after a match).
    virtual bool isOutdated(const QString& stored) const = 0;
};

/// The hash of the OS the client runs on, with parameters that take about 100 ms.
std::unique_ptr<PinHasher> makeSystemPinHasher();
