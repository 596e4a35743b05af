/*
 * Moves each PIN hash or verification onto the global thread pool and lets a coroutine await the
 * result without blocking. startOnWorker runs a job that owns copies of its inputs and fills a
 * shared QPromise. finished waits on that future through a QFutureWatcher, and hash and check pair
 * the two. The job and the future share the promise, so it lives until the job finishes even when
 * the caller is gone.
 */
#include "controller/pin_hashing.h"

#include <QCoroSignal>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

namespace {
// Started outside the coroutines: the job owns copies of what it reads, so a caller that goes away mid-hash
// leaves it nothing dangling.
template <typename Result, typename Work> QFuture<Result> startOnWorker(Work work) {
    // The shared_ptr keeps the promise alive inside the pool job after this function has returned.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

template <typename Result> QCoro::Task<Result> finished(QFuture<Result> future) {
    QFutureWatcher<Result> watcher;
    watcher.setFuture(future);
    // A future that finished before the watch began is read at once instead of waiting for a
    // signal.
    if (!future.isFinished())
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    co_return future.result();
}

QFuture<QString> startHash(std::shared_ptr<const PinHasher> hasher, QString pin) {
    return startOnWorker<QString>([hasher = std::move(hasher), pin = std::move(pin)] { return hasher->hash(pin); });
}

QFuture<PinHashing::LocalCheck> startCheck(std::shared_ptr<const PinHasher> hasher, QString pin, QString storedPin,
                                           QString storedDuressPin) {
    using Match = PinHashing::Match;
    using LocalCheck = PinHashing::LocalCheck;
    return startOnWorker<LocalCheck>([hasher = std::move(hasher), pin = std::move(pin),
                                      storedPin = std::move(storedPin), storedDuressPin = std::move(storedDuressPin)] {
        // An empty stored value is rejected before verify ever sees it.
        const auto matches = [&](const QString& stored) { return !stored.isEmpty() && hasher->verify(pin, stored); };
        // Duress first: if both values hold the same PIN, it must still trigger the duress response.
        if (matches(storedDuressPin))
            return LocalCheck{Match::duressPin, hasher->isOutdated(storedDuressPin)};
        if (matches(storedPin))
            return LocalCheck{Match::appPin, hasher->isOutdated(storedPin)};
        return LocalCheck{};
    });
}
} // namespace

QCoro::Task<QString> PinHashing::hash(QString pin) const {
    co_return co_await finished(startHash(m_hasher, pin));
}

QCoro::Task<PinHashing::LocalCheck> PinHashing::check(QString pin, QString storedPin, QString storedDuressPin) const {
    co_return co_await finished(startCheck(m_hasher, pin, storedPin, storedDuressPin));
}
