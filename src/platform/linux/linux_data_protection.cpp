/*
 * Finds the data master key at start-up. It tries the keyring first, then the key file, and only
 * when neither holds a key does it make a new one, storing it in the keyring or else in a new
 * owner-only file. The keyring read runs as a detached task that shares ownership of the vault and
 * of a PendingRead with readVault. readVault waits on the PendingRead's latch in two bounded
 * steps, and if both pass without an answer no key is set.
 */
#include "platform/linux/linux_data_protection.h"

#include "core/log.h"
#include "core/signal_latch.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// The state shared between the running read and its waiter; the answer is filled in before the
// latch is released.
struct PendingRead {
    SignalLatch answered;
    std::optional<KeyVault::Answer> answer;
};

// Holds the vault for as long as the read runs, which can be past the protection's own life.
QCoro::Task<> readInto(std::shared_ptr<KeyVault> vault, std::shared_ptr<PendingRead> pending) {
    pending->answer = co_await vault->read();
    pending->answered.release();
}

// Returns when the latch is released or after limit, whichever comes first. The timer and the wake
// latch are local, so a later release reaches nothing.
QCoro::Task<> waitAtMost(Clock& clock, SignalLatch& answered, Millis limit) {
    if (answered.isReleased())
        co_return;
    SignalLatch wake;
    QObject::connect(&answered, &SignalLatch::released, &wake, &SignalLatch::release);
    std::unique_ptr<ClockTimer> timer = clock.createTimer();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &ClockTimer::timeout, &wake, &SignalLatch::release);
    timer->start(limit);
    co_await wake.wait();
}

} // namespace

LinuxDataProtection::LinuxDataProtection(Clock& clock, QString keyFolder, std::unique_ptr<KeyVault> vault)
    : m_clock(clock), m_keyFolder(std::move(keyFolder)), m_vault(std::move(vault)) {}

QCoro::Task<> LinuxDataProtection::initialize() {
    if (hasKey())
        co_return;
    const std::optional<KeyVault::Answer> answer = co_await readVault();
    if (!answer) {
        logEvent("Security", QStringLiteral("The keyring did not answer; protected values stay unread this session"));
        co_return;
    }
    // A found key of the wrong size is treated like no key.
    if (answer->status == KeyVault::Status::found && answer->key.size() == keySize) {
        setMasterKey(answer->key);
        co_return;
    }
    // No key in the keyring: one kept in the file by an earlier start without a keyring still holds the values.
    QByteArray key = keyFromFile();
    m_keyInFile = !key.isEmpty();
    // A new key is tried in the keyring only when the keyring answered. If it is unavailable, or
    // the write fails, the key goes to the file below.
    if (key.isEmpty() && answer->status != KeyVault::Status::unavailable) {
        key = randomKey();
        if (!co_await m_vault->write(key))
            key.clear();
    }
    if (key.isEmpty()) {
        logEvent("Security", QStringLiteral("No keychain answered; keeping the data key in a private file"));
        key = newKeyFile();
        m_keyInFile = true;
    }
    setMasterKey(key);
}

QCoro::Task<std::optional<KeyVault::Answer>> LinuxDataProtection::readVault() {
    // One read, waited for in two steps: a locked keyring answers once its password is given.
    auto pending = std::make_shared<PendingRead>();
    // Not awaited. The read keeps running after readVault returns, and a late answer lands in the
    // shared PendingRead, which it keeps alive.
    readInto(m_vault, pending);
    co_await waitAtMost(m_clock, pending->answered, keychainLimit);
    if (!pending->answer) {
        logEvent("Security", QStringLiteral("The keyring has not answered yet (locked?); waiting for it"));
        // The two waits add up to keychainPatience: with the shown constants, 5 s and then 55 s
        // more, 60 s in all.
        co_await waitAtMost(m_clock, pending->answered, keychainPatience - keychainLimit);
    }
    co_return pending->answer;
}

QByteArray LinuxDataProtection::keyFromFile() const {
    QFile existing(m_keyFolder + QStringLiteral("/data.key"));
    if (!existing.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = existing.readAll();
    // A file of any other size counts as no key.
    return key.size() == keySize ? key : QByteArray();
}

QByteArray LinuxDataProtection::newKeyFile() const {
    QDir().mkpath(m_keyFolder);
    const QByteArray key = randomKey();
    QSaveFile file(m_keyFolder + QStringLiteral("/data.key"));
    if (file.open(QIODevice::WriteOnly)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(key);
        file.commit();
    }
    // The key is returned even when the file could not be written, so this session still has one.
    return key;
}

std::unique_ptr<DataProtection> makeSystemDataProtection(Clock& clock, const QString& keyFolder) {
    return std::make_unique<LinuxDataProtection>(clock, keyFolder, makeSecretServiceVault());
}
