#pragma once
// The demo service started in-process on an ephemeral loopback port for the duration of a test, plus a plain
// HTTP helper that waits (with a limit) for one answer on a real event loop.

#include "demo/demo_service.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrl>

#include <memory>

class DemoServiceFixture {
public:
    explicit DemoServiceFixture(demo::Seed seed = demo::Seed::builtIn());
    ~DemoServiceFixture();
    DemoServiceFixture(const DemoServiceFixture&) = delete;
    DemoServiceFixture& operator=(const DemoServiceFixture&) = delete;

    demo::DemoService& service() { return *m_service; }
    quint16 port() const { return m_port; }
    /// "http://127.0.0.1:PORT/"
    QString baseUrl() const;
    /// baseUrl() + path (no leading slash).
    QUrl url(const QString& path) const;

    struct Answer {
        int status = 0; // 0 when no HTTP answer came (dropped, refused, timed out)
        QByteArray body;
        QByteArray contentType;
        QJsonObject json() const;
    };

    /// The requests the service received for `target` ("path?query", no leading slash), oldest first.
    QList<demo::RecordedRequest> requestsTo(const QString& target);
    /// The JSON body of the last of them; empty when there is none.
    QJsonObject lastBodyTo(const QString& target);

    /// GET, or POST of `body` as JSON when `method` is "POST"; "Authorization: Bearer <token>" when a token is
    /// given. Waits at most `limitMs` for the answer.
    Answer call(const QByteArray& method, const QString& path, const QJsonObject& body = {}, const QString& token = {},
                int limitMs = 10000);

private:
    std::unique_ptr<demo::DemoService> m_service;
    QNetworkAccessManager m_network;
    quint16 m_port = 0;
};
