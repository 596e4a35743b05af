#include "platform/linux/secretbox_protection.h"

#include "utils/clock.h"
#include "utils/log.h"
#include "utils/signal_latch.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#if defined(KORVANE_HAVE_KEYCHAIN)
#include <qt6keychain/keychain.h>
#endif

namespace {

constexpr auto keychainService = "KorvaneVPN";
constexpr auto keychainKey = "data-protection-key";
constexpr Millis keychainLimit{5000};

// Master key kept in the Secret Service; a 0600 file in the client's folder when no Secret Service answers.
class LinuxDataProtection final : public SecretboxProtection {
public:
    LinuxDataProtection(Clock& clock, QString keyFolder) : m_clock(clock), m_keyFolder(std::move(keyFolder)) {}

    QCoro::Task<> initialize() override {
        if (hasKey())
            co_return;
        QByteArray key = co_await readFromKeychain();
        if (key.size() != keySize && m_keychainAnswered) {
            key = randomKey();
            if (!co_await writeToKeychain(key))
                key.clear();
        }
        if (key.size() != keySize) {
            logEvent("Security", QStringLiteral("No keychain answered; keeping the data key in a private file"));
            key = keyFromFile();
        }
        setMasterKey(key);
    }

private:
#if defined(KORVANE_HAVE_KEYCHAIN)
    template <typename Job> QCoro::Task<bool> runJob(Job* job) {
        job->setAutoDelete(false);
        SignalLatch done;
        QObject::connect(job, &QKeychain::Job::finished, &done, &SignalLatch::release);
        auto limit = m_clock.createTimer();
        limit->setSingleShot(true);
        QObject::connect(limit.get(), &ClockTimer::timeout, &done, &SignalLatch::release);
        limit->start(keychainLimit);
        job->start();
        co_await done.wait();
        const bool answered = limit->isActive();
        limit->stop();
        co_return answered;
    }

    // A job that did not answer in time may still finish later; it deletes itself then.
    template <typename Job> static void abandon(std::unique_ptr<Job> job) {
        Job* running = job.release();
        QObject::connect(running, &QKeychain::Job::finished, running, &QObject::deleteLater);
    }

    QCoro::Task<QByteArray> readFromKeychain() {
        std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(QLatin1String(keychainService)));
        job->setKey(QLatin1String(keychainKey));
        if (!co_await runJob(job.get())) {
            abandon(std::move(job));
            co_return QByteArray();
        }
        m_keychainAnswered = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
        co_return job->error() == QKeychain::NoError ? job->binaryData() : QByteArray();
    }

    QCoro::Task<bool> writeToKeychain(QByteArray key) {
        std::unique_ptr<QKeychain::WritePasswordJob> job(
            new QKeychain::WritePasswordJob(QLatin1String(keychainService)));
        job->setKey(QLatin1String(keychainKey));
        job->setBinaryData(key);
        if (!co_await runJob(job.get())) {
            abandon(std::move(job));
            co_return false;
        }
        co_return job->error() == QKeychain::NoError;
    }
#else
    QCoro::Task<QByteArray> readFromKeychain() {
        co_return QByteArray();
    }
    QCoro::Task<bool> writeToKeychain(QByteArray) {
        co_return false;
    }
#endif

    QByteArray keyFromFile() {
        const QString path = m_keyFolder + QStringLiteral("/data.key");
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly)) {
            const QByteArray key = existing.readAll();
            if (key.size() == keySize)
                return key;
        }
        QDir().mkpath(m_keyFolder);
        const QByteArray key = randomKey();
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            file.write(key);
            file.commit();
        }
        return key;
    }

    Clock& m_clock;
    QString m_keyFolder;
    bool m_keychainAnswered = false;
};

} // namespace

std::unique_ptr<DataProtection> makeSystemDataProtection(Clock& clock, const QString& keyFolder) {
    return std::make_unique<LinuxDataProtection>(clock, keyFolder);
}
