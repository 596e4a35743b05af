#pragma once
// Runs the slow PIN hashes on a pool thread and hands the result back to the UI thread, which never waits on them.

#include "platform/pin_hasher.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class PinHashing {
public:
    /// Which stored value an entered PIN matched; the duress one wins when both do.
    enum class Match { none, appPin, duressPin };
    struct LocalCheck {
        Match match = Match::none;
        /// The matched value is in an older form or weaker parameters and is to be rewritten.
        bool outdated = false;
    };

    explicit PinHashing(std::shared_ptr<const PinHasher> hasher) : m_hasher(std::move(hasher)) {}
    /// The current form under a fresh salt; empty when hashing failed.
    QCoro::Task<QString> hash(QString pin) const;
    /// An empty stored value never matches.
    QCoro::Task<LocalCheck> check(QString pin, QString storedPin, QString storedDuressPin) const;

private:
    std::shared_ptr<const PinHasher> m_hasher;
};
