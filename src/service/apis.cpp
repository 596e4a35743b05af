/*
 * Asks the lookup service for the caller's public address with one GET and takes the "query" field
 * from its JSON answer.
 */
#include "service/apis.h"

#include "build_settings.h"
#include "data/api/reply_finished.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

QCoro::Task<QString> APIs::getPublicIpAddress(QUrl lookupUrl) {
    // An empty URL falls back to the address from the build settings.
    if (lookupUrl.isEmpty())
        lookupUrl = QUrl(QString::fromUtf8(BuildSettings::ipLookupUrl));
    try {
        // A new network manager serves each call. The reply is declared after it, so the reply is
        // deleted first.
        auto network = std::make_unique<QNetworkAccessManager>();
        std::unique_ptr<QNetworkReply> reply(network->get(QNetworkRequest(lookupUrl)));
        co_await replyFinished(reply.get());
        if (reply->error() != QNetworkReply::NoError ||
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            co_return QString();
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        // An answer that is not a JSON object, or that has no "query" text, gives the empty
        // string.
        co_return document.object().value(QStringLiteral("query")).toString();
    } catch (...) {
        co_return QString();
    }
}
