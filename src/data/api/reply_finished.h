#pragma once
// Waits for a network reply by its signal, the same way on every platform (QCoro's reply wrapper needs a compiled
// library that not every build has).

#include <QCoroSignal>
#include <QNetworkReply>

/// Completes when `reply` has finished; at once when it already has.
inline QCoro::Task<> replyFinished(QNetworkReply* reply) {
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
}
