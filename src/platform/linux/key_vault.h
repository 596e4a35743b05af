#pragma once
// Where the Linux data key is kept: the Secret Service (through QtKeychain). A seam, so that a keyring that has
// no key, none at all, or is slow to answer (locked, waiting for its password) can be tested.

#include <QByteArray>
#include <QCoroTask>

#include <memory>

class KeyVault {
public:
    enum class Status { found, notFound, unavailable };
    struct Answer {
        Status status = Status::unavailable;
        QByteArray key;
    };

    virtual ~KeyVault() = default;
    /// Has no time limit of its own: a locked keyring answers once it is unlocked.
    virtual QCoro::Task<Answer> read() = 0;
    virtual QCoro::Task<bool> write(QByteArray key) = 0;
};

std::unique_ptr<KeyVault> makeSecretServiceVault();
