/*
 * Keeps the data key in the desktop keyring through QtKeychain when the build has it. Otherwise
 * the vault reports the keyring as unavailable and never stores anything. read and write each
 * start one job and wait for its finished signal.
 */
#include "platform/linux/key_vault.h"

#if defined(KORVANE_HAVE_KEYCHAIN)
#include "core/signal_latch.h"

#include <qt6keychain/keychain.h>
#endif

namespace {

#if defined(KORVANE_HAVE_KEYCHAIN)
constexpr auto keychainService = "KorvaneVPN";
constexpr auto keychainKey = "data-protection-key";

class SecretServiceVault final : public KeyVault {
public:
    QCoro::Task<Answer> read() override {
        auto* job = new QKeychain::ReadPasswordJob(QLatin1String(keychainService));
        job->setKey(QLatin1String(keychainKey));
        co_await run(job);
        Answer answer;
        if (job->error() == QKeychain::NoError)
            answer = {Status::found, job->binaryData()};
        else if (job->error() == QKeychain::EntryNotFound)
            answer.status = Status::notFound;
        job->deleteLater();
        co_return answer;
    }

    QCoro::Task<bool> write(QByteArray key) override {
        auto* job = new QKeychain::WritePasswordJob(QLatin1String(keychainService));
        job->setKey(QLatin1String(keychainKey));
        job->setBinaryData(key);
        co_await run(job);
        const bool stored = job->error() == QKeychain::NoError;
        job->deleteLater();
        co_return stored;
    }

private:
    // The job is deleted by its caller once its answer is read, even when the vault has gone meanwhile.
    static QCoro::Task<> run(QKeychain::Job* job) {
        // Auto-deletion is off so the job outlives finished until its error and data are read.
        job->setAutoDelete(false);
        SignalLatch done;
        // Connected before start, so a finish that comes straight away is not missed.
        QObject::connect(job, &QKeychain::Job::finished, &done, &SignalLatch::release);
        job->start();
        co_await done.wait();
    }
};
#else
class SecretServiceVault final : public KeyVault {
public:
    // Answer{} means unavailable with no key.
    QCoro::Task<Answer> read() override { co_return Answer{}; }
    QCoro::Task<bool> write(QByteArray) override { co_return false; }
};
#endif

} // namespace

std::unique_ptr<KeyVault> makeSecretServiceVault() {
    return std::make_unique<SecretServiceVault>();
}
