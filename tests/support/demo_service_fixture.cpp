/*
 * Starts the demo service in process on a loopback port the system picks and keeps it for the
 * fixture's lifetime. It sends one HTTP request at a time and blocks on a local event loop until
 * the answer comes or a time limit runs out. Recorded requests can be filtered by target to check
 * what the service received.
 */
#include "demo_service_fixture.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTimer>

DemoServiceFixture::DemoServiceFixture(demo::Seed seed)
    : m_service(std::make_unique<demo::DemoService>(std::move(seed))) {
    // Port 0 lets the system choose a free port; listen returns it, or nothing on failure, which
    // ends the test run at once.
    const auto port = m_service->listen(QHostAddress::LocalHost, 0);
    if (!port)
        qFatal("The demo service could not listen on 127.0.0.1");
    m_port = *port;
}

DemoServiceFixture::~DemoServiceFixture() {
    m_service->close();
}

QString DemoServiceFixture::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

QUrl DemoServiceFixture::url(const QString& path) const {
    return QUrl(baseUrl() + path);
}

QJsonObject DemoServiceFixture::Answer::json() const {
    return QJsonDocument::fromJson(body).object();
}

QList<demo::RecordedRequest> DemoServiceFixture::requestsTo(const QString& target) {
    QList<demo::RecordedRequest> matching;
    for (const demo::RecordedRequest& request : m_service->requests()) {
        // Targets must match exactly, so a query string has to be given in full.
        if (request.target == target)
            matching.append(request);
    }
    return matching;
}

QJsonObject DemoServiceFixture::lastBodyTo(const QString& target) {
    const QList<demo::RecordedRequest> sent = requestsTo(target);
    // An empty object also results when the last body is not a JSON object.
    return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.last().body).object();
}

DemoServiceFixture::Answer DemoServiceFixture::call(const QByteArray& method, const QString& path,
                                                    const QJsonObject& body, const QString& token, int limitMs) {
    QNetworkRequest request(url(path));
    request.setRawHeader("Accept", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = nullptr;
    // Only POST carries a body; any other method goes out through sendCustomRequest with none.
    if (method == "POST") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        reply = m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    } else {
        reply = m_network.sendCustomRequest(request, method);
    }
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    // A reply already finished has no finished signal left to quit the loop, so the loop is
    // entered only for one still pending.
    if (!reply->isFinished())
        loop.exec();
    Answer answer;
    if (reply->isFinished()) {
        // Status stays 0 when the reply finished without an HTTP answer, such as a refused
        // connection, because the missing attribute converts to 0.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    } else {
        // On time-out the reply is aborted, and the answer keeps its zero status and empty body.
        reply->abort();
    }
    reply->deleteLater();
    return answer;
}
