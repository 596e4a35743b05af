/*
 * Provides the cache's default downloader: one GET per call, with its own network access manager.
 * A 5 second timer limits only the wait for the first sign of an answer. Once headers arrive or
 * the reply finishes, the body is awaited without a limit. Only a finished reply with no network
 * error and status 200 yields bytes.
 */
#include "service/flag_cache.h"
#include "core/signal_latch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
constexpr Millis connectLimit{5000};

QCoro::Task<std::optional<QByteArray>> downloadFlag(Clock& clock, QString url) {
    const QUrl address(url);
    // An unparsable or scheme-less URL gives nothing before any request is made.
    if (!address.isValid() || address.scheme().isEmpty())
        co_return std::nullopt;
    auto network = std::make_unique<QNetworkAccessManager>();
    // Declared after `network`, so the reply is destroyed before the manager that made it.
    std::unique_ptr<QNetworkReply> reply(network->get(QNetworkRequest(address)));

    // The limit covers only getting an answer started; a slow body once connected is left to finish.
    SignalLatch answerStarted;
    // The latch opens on whichever comes first: headers, the whole reply, or the timer.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &answerStarted, &SignalLatch::release);
    QObject::connect(reply.get(), &QNetworkReply::finished, &answerStarted, &SignalLatch::release);
    std::unique_ptr<ClockTimer> limit = clock.createTimer();
    limit->setSingleShot(true);
    QObject::connect(limit.get(), &ClockTimer::timeout, &answerStarted, &SignalLatch::release);
    limit->start(connectLimit);
    co_await answerStarted.wait();
    limit->stop();
    // Neither finished nor any status code means the timer fired first. The request is aborted and
    // nothing is returned.
    if (!reply->isFinished() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull()) {
        reply->abort();
        co_return std::nullopt;
    }
    if (!reply->isFinished()) {
        SignalLatch finished;
        QObject::connect(reply.get(), &QNetworkReply::finished, &finished, &SignalLatch::release);
        co_await finished.wait();
    }
    // A reply with an error, or any status other than 200 (a 404, say), gives nothing.
    if (reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    co_return reply->readAll();
}
} // namespace

FlagCache::Downloader makeFlagDownloader(Clock& clock) {
    // The clock is captured by reference, so it must outlive the downloader and every download it
    // starts.
    return [&clock](QString url) { return downloadFlag(clock, std::move(url)); };
}
