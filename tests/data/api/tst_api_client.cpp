// ApiClient against a raw HTTP server on loopback: the headers it sends, how every kind of answer is
// normalised, the 401 rule, connection failures, the 30 s limit on a manual clock and the upload as received.

#include "raw_http_server.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "coro_test.h"
#include "data/api/api_client.h"
#include "data/api/endpoints.h"
#include "fake_platform.h"
#include "manual_clock.h"

#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Most tests store this token before creating a client, so requests carry "Bearer tok-123".
const QString storedToken = QStringLiteral("tok-123");

// One part of a multipart body, as cut out by splitMultipart.
struct MultipartPart {
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray content;
};

// Reads the boundary from the content type, then walks the body from each delimiter to the next
// one preceded by CRLF; a delimiter followed by "--" ends the walk. Each part's header lines are
// split at the colon into lower-cased names and trimmed values, and its content is everything
// after the blank line.
QList<MultipartPart> splitMultipart(const ReceivedRequest& request) {
    const QByteArray type = request.headers.value("content-type");
    // 9 is the length of "boundary="; quotes are dropped, so boundary=abc or boundary="abc" both
    // give the marker "--abc".
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9).replace('"', "");
    QList<MultipartPart> parts;
    qsizetype pos = request.body.indexOf(boundary);
    while (pos >= 0) {
        pos += boundary.size();
        if (request.body.mid(pos, 2) == "--")
            break;
        // The delimiter line ends in CRLF, which is not part of the part's headers.
        pos += 2; // CRLF after the boundary
        // Searching for CRLF plus marker keeps the CRLF before the next delimiter out of the
        // part's content.
        const qsizetype next = request.body.indexOf("\r\n" + boundary, pos);
        if (next < 0)
            break;
        const QByteArray raw = request.body.mid(pos, next - pos);
        const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
        MultipartPart part;
        for (const QByteArray& line : raw.left(headerEnd).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            part.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        part.content = raw.mid(headerEnd + 4);
        parts << part;
        // Skipping that CRLF puts pos on the next marker for the following round.
        pos = next + 2;
    }
    return parts;
}

} // namespace

// init() gives each test a fresh preference file and server; the temporary directory and the
// manual clock stay for the whole run.
class TestApiClient : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeDataProtection m_protection;
    std::unique_ptr<PreferenceStore> m_preferences;
    // The client times its requests with this clock, so the tests decide when the time limit
    // passes.
    ManualClock m_clock;
    std::unique_ptr<RawHttpServer> m_server;

    // The client reads its headers from the store when it is made, so tests that need a token
    // write it before calling this.
    std::unique_ptr<ApiClient> makeClient() {
        return std::make_unique<ApiClient>(*m_preferences, m_clock, m_server->baseUrl());
    }
    QString writePicture(const QByteArray& bytes) {
        const QString path = m_dir.filePath(QStringLiteral("avatar.png"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // The file is removed so a token written by the previous test is not read back.
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.json")));
        m_preferences = std::make_unique<PreferenceStore>(m_dir.filePath(QStringLiteral("prefs.json")), m_protection);
        m_preferences->open();
        m_server = std::make_unique<RawHttpServer>();
        // By default every request gets a 200 with an empty JSON object; tests replace this where
        // they need another answer.
        m_server->answerWith(RawHttpServer::answer(200, "application/json", "{}"));
    }

    void sendsTheTokenTheHeadersWereBuiltFrom_data() {
        // An invalid QVariant means the token key is never written at all.
        QTest::addColumn<QVariant>("storedAtStart"); // invalid: never written
        QTest::addColumn<QString>("storedLater");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<QByteArray>("authorization");

        // With no stored value the header carries the text "null", unlike the empty token after
        // sign-out.
        QTest::newRow("never written") << QVariant() << QString() << false << QByteArray("Bearer null");
        QTest::newRow("empty after sign-out") << QVariant(QString()) << QString() << false << QByteArray("Bearer ");
        QTest::newRow("stored") << QVariant(storedToken) << QString() << false << QByteArray("Bearer tok-123");
        // A token written after the client was made is not used until updateHeader(true) rebuilds
        // the headers.
        QTest::newRow("signed in later, not refreshed")
            << QVariant() << QStringLiteral("fresh") << false << QByteArray("Bearer null");
        QTest::newRow("signed in later, refreshed")
            << QVariant() << QStringLiteral("fresh") << true << QByteArray("Bearer fresh");
    }
    void sendsTheTokenTheHeadersWereBuiltFrom() {
        QFETCH(QVariant, storedAtStart);
        QFETCH(QString, storedLater);
        QFETCH(bool, refresh);
        QFETCH(QByteArray, authorization);
        if (storedAtStart.isValid())
            m_preferences->write(PrefKey::bearerToken, QJsonValue(storedAtStart.toString()));
        auto client = makeClient();
        if (!storedLater.isEmpty())
            m_preferences->write(PrefKey::bearerToken, QJsonValue(storedLater));
        if (refresh)
            client->updateHeader(true);

        // The same three headers must appear in the raw request checked below.
        QCOMPARE(client->mainHeaders().size(), 3);
        QCOMPARE(client->mainHeaders().value(QStringLiteral("Authorization")), QString::fromUtf8(authorization));
        const auto response = runTask(client->postData(QString(Endpoint::pinSet), {{"pin", "1234"}}));
        QCOMPARE(response->statusCode, 200);
        const ReceivedRequest& received = m_server->requests().at(0);
        QCOMPARE(received.method, QByteArray("POST"));
        QCOMPARE(received.target, QByteArray("/api/user/pin/set"));
        QCOMPARE(received.headers.value("authorization"), authorization);
        QCOMPARE(received.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(received.headers.value("accept"), QByteArray("application/json"));
        // The body is sent as compact JSON.
        QCOMPARE(received.body, QByteArray("{\"pin\":\"1234\"}"));
    }

    void normalisesTheAnswer_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isLogin");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<QString>("expectedBody");
        QTest::addColumn<bool>("tokenKept");

        const QString user = QString(Endpoint::user);
        const QString login = QString(Endpoint::login);
        const QString pin = QString(Endpoint::pinVerify);
        const QByteArray json = "application/json";
        const QString failed = ApiClient::connectionFailed;

        // A JSON object answer is passed on re-serialised in compact form.
        QTest::newRow("200 object re-serialised")
            << user << false << 200 << json << QByteArray("{ \"data\" : { \"id\" : 7 } }") << 200
            << "{\"data\":{\"id\":7}}" << true;
        QTest::newRow("200 not JSON becomes a string literal")
            << user << false << 200 << QByteArray("text/html") << QByteArray("<b>\"hi\"</b>\\") << 200
            << "\"<b>\\\"hi\\\"</b>\\\\\"" << true;
        QTest::newRow("200 Unicode above U+00FF unchanged")
            << user << false << 200 << json << QString("{\"name\":\"Ωμέγα 東京 😀\"}").toUtf8() << 200
            << "{\"name\":\"Ωμέγα 東京 😀\"}" << true;
        QTest::newRow("charset named by the answer")
            << user << false << 200 << QByteArray("text/plain; charset=\"UTF-8\"") << QString("né").toUtf8() << 200
            << "\"né\"" << true;
        // Without a content type the bytes are read as ISO-8859-1, so 0xE9 becomes é; an unknown
        // charset does the same.
        QTest::newRow("no content type reads ISO-8859-1")
            << user << false << 200 << QByteArray() << QByteArray("n\xe9") << 200 << "\"né\"" << true;
        QTest::newRow("unknown charset reads ISO-8859-1")
            << user << false << 200 << QByteArray("text/plain; charset=klingon") << QByteArray("n\xe9") << 200
            << "\"né\"" << true;
        // Bytes that are not valid UTF-8 under a JSON type end as the connection failure, not as a
        // garbled answer.
        QTest::newRow("invalid UTF-8 fails")
            << user << false << 200 << json << QByteArray("{\"a\":\"\xff\"}") << 503 << failed << true;
        QTest::newRow("500 message") << user << false << 500 << json << QByteArray("{\"message\":\"Boom\"}") << 500
                                     << "Boom" << true;
        // An error answer with an empty body gets the generic text.
        QTest::newRow("500 empty body") << user << false << 500 << json << QByteArray() << 500 << "Error occurred"
                                        << true;
        // Only this 401 clears the stored token: it has no status field and a text message.
        QTest::newRow("401 without status signs out")
            << user << false << 401 << json << QByteArray("{\"message\":\"Unauthenticated.\"}") << 401
            << "Unauthenticated." << false;
        // A 401 with status "error" is a refusal of what was sent, so the session stays.
        QTest::newRow("401 status error keeps the token")
            << pin << false << 401 << json << QByteArray("{\"status\":\"error\",\"message\":\"Wrong PIN\"}") << 401
            << "Wrong PIN" << true;
        QTest::newRow("401 message not text keeps the token")
            << user << false << 401 << json << QByteArray("{\"message\":{\"text\":\"Unauthenticated.\"}}") << 503
            << ApiClient::connectionFailed << true;
        // A 401 whose body is not JSON keeps the token and gets the generic validation text.
        QTest::newRow("401 not JSON keeps the token") << user << false << 401 << QByteArray("text/plain")
                                                      << QByteArray("nope") << 401 << "Validation error" << true;
        // The sign-in call never clears the token on 401, whatever the body.
        QTest::newRow("401 on sign-in keeps the token")
            << login << true << 401 << json << QByteArray("{\"status\":\"fail\",\"data\":{\"x\":1}}") << 401
            << "Validation error" << true;
        QTest::newRow("401 on sign-in with field errors")
            << login << true << 401 << json << QByteArray("{\"status\":\"error\",\"data\":[\"Invalid login\"]}") << 401
            << "Invalid login" << true;
        // Non-200 bodies that are not an object, or whose message is not text, all end as the
        // connection failure.
        QTest::newRow("non-200 list body fails")
            << user << false << 404 << json << QByteArray("[1,2]") << 503 << failed << true;
        QTest::newRow("non-200 number body fails")
            << user << false << 422 << json << QByteArray("5") << 503 << failed << true;
        QTest::newRow("non-200 string body fails")
            << user << false << 422 << json << QByteArray("\"x\"") << 503 << failed << true;
        QTest::newRow("non-200 message not text fails")
            << user << false << 400 << json << QByteArray("{\"message\":5}") << 503 << failed << true;
        // An empty error list falls back to a generic text that differs by status: 422 gives
        // "Error occurred", 401 gives "Validation error".
        QTest::newRow("empty error list, 422")
            << user << false << 422 << json << QByteArray("{\"status\":\"error\",\"data\":[]}") << 422
            << "Error occurred" << true;
        QTest::newRow("empty error list, 401")
            << pin << false << 401 << json << QByteArray("{\"status\":\"error\",\"data\":[]}") << 401
            << "Validation error" << true;
        // Field errors are joined with ", " in the order the server sent them and win over the
        // message.
        QTest::newRow("field errors in the server's order")
            << user << false << 422 << json
            << QByteArray("{\"status\":\"error\",\"message\":\"m\",\"data\":{\"password\":[\"Too "
                          "short.\"],\"email\":[\"Taken.\"]}}")
            << 422 << "Too short., Taken." << true;
        // Lists are flattened and other values are printed as JSON, so 7, ["a", true] and null
        // give "7, a, true, null".
        QTest::newRow("field errors mixing lists and values")
            << user << false << 422 << json
            << QByteArray("{\"status\":\"error\",\"data\":{\"code\":7,\"field\":[\"a\",true],\"none\":null}}") << 422
            << "7, a, true, null" << true;
        // A null data field falls back to the message.
        QTest::newRow("status error with null data uses the message")
            << user << false << 409 << json
            << QByteArray("{\"status\":\"error\",\"message\":\"Already registered\",\"data\":null}") << 409
            << "Already registered" << true;
    }
    void normalisesTheAnswer() {
        QFETCH(QString, path);
        QFETCH(bool, isLogin);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, expectedStatus);
        QFETCH(QString, expectedBody);
        QFETCH(bool, tokenKept);
        m_preferences->write(PrefKey::bearerToken, QJsonValue(storedToken));
        auto client = makeClient();
        m_server->answerWith(RawHttpServer::answer(status, contentType, body));

        // Sign-in rows go through postData with its third argument true; the others through
        // getData.
        const auto response = runTask(isLogin ? client->postData(path, {}, true) : client->getData(path));
        QVERIFY(response);
        QCOMPARE(response->statusCode, expectedStatus);
        QCOMPARE(response->body, expectedBody);
        QCOMPARE(m_preferences->textValue(PrefKey::bearerToken), tokenKept ? storedToken : QString());
        // Only the store forgets the token; the headers change at the next updateHeader.
        QCOMPARE(client->mainHeaders().value(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + storedToken);
    }

    void failsToConnect_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("upload");
        QTest::newRow("nothing listening") << "closed port" << false;
        QTest::newRow("dropped before answering") << "drop" << false;
        QTest::newRow("dropped halfway through the body") << "truncate" << false;
        QTest::newRow("garbage instead of HTTP") << "garbage" << false;
        // The upload must not sit out its time limit waiting for an answer that can no longer start.
        QTest::newRow("upload, nothing listening") << "closed port" << true;
        QTest::newRow("upload, dropped before answering") << "drop" << true;
    }
    void failsToConnect() {
        QFETCH(QString, fault);
        QFETCH(bool, upload);
        m_preferences->write(PrefKey::bearerToken, QJsonValue(storedToken));
        QString baseUrl = m_server->baseUrl();
        // A server made and destroyed inside this block leaves a port on which nothing listens.
        if (fault == u"closed port") {
            RawHttpServer gone;
            baseUrl = gone.baseUrl();
        } else if (fault == u"drop") {
            // Aborting drops the connection without any answer.
            m_server->setHandler([](const ReceivedRequest&, QTcpSocket* socket) { socket->abort(); });
        } else if (fault == u"truncate") {
            m_server->setHandler([](const ReceivedRequest&, QTcpSocket* socket) {
                // The headers promise 100 bytes, but only 4 are sent before the connection drops.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"a\"");
                socket->flush();
                socket->abort();
            });
        } else {
            m_server->answerWith("NOT HTTP AT ALL\r\n\r\n");
        }
        ApiClient client(*m_preferences, m_clock, baseUrl);
        const auto response = runTask(upload ? client.postMultipartData({}, writePicture("png"))
                                             : client.getData(QString(Endpoint::products)));
        QVERIFY(response);
        // Each fault, for a plain request or an upload, ends as the same 503 with the
        // connection-failure text.
        QCOMPARE(*response, (ApiResponse{503, ApiClient::connectionFailed}));
    }

    void endsAHungRequestAfterThirtySeconds_data() {
        QTest::addColumn<bool>("upload");
        QTest::newRow("GET") << false;
        QTest::newRow("upload") << true;
    }
    void endsAHungRequestAfterThirtySeconds() {
        QFETCH(bool, upload);
        m_preferences->write(PrefKey::bearerToken, QJsonValue(storedToken));
        // A handler that writes nothing leaves the connection open with no answer.
        m_server->setHandler([](const ReceivedRequest&, QTcpSocket*) {}); // never answers
        auto client = makeClient();
        auto probe = upload ? startTask(client->postMultipartData({}, writePicture("png")))
                            : startTask(client->getData(QString(Endpoint::user)));
        // Waiting until the request has arrived means the client's time limit is already running.
        QVERIFY(QTest::qWaitFor([&] { return m_server->requests().size() == 1; }, 5000));

        // One millisecond short of the limit; the short wait lets queued events run so a premature
        // end would show.
        m_clock.advance(ApiClient::timeLimit - 1ms);
        QTest::qWait(20);
        QVERIFY(!probe.done());
        m_clock.advance(1ms);
        QVERIFY(QTest::qWaitFor([&] { return probe.done(); }, 5000));
        QCOMPARE(*probe.value(), (ApiResponse{503, ApiClient::connectionFailed}));
        // The client aborted the connection, which the server counts as closed without an answer.
        QVERIFY(QTest::qWaitFor([&] { return m_server->closedWithoutAnswer() == 1; }, 5000)); // the request was aborted
    }

    void uploadLimitEndsWhenTheAnswerStarts() {
        m_preferences->write(PrefKey::bearerToken, QJsonValue(storedToken));
        QPointer<QTcpSocket> connection;
        // The socket is kept to answer later; the QPointer goes null if the socket is deleted
        // first.
        m_server->setHandler([&](const ReceivedRequest&, QTcpSocket* socket) { connection = socket; });
        auto client = makeClient();
        auto probe = startTask(client->postMultipartData({}, writePicture("png")));
        QVERIFY(QTest::qWaitFor([&] { return connection != nullptr; }, 5000));

        m_clock.advance(20s);
        // 11 is the length of {"ok":true}; only the first 6 bytes are sent, so the answer has
        // started but is not complete.
        connection->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"ok\":");
        QTest::qWait(50);
        m_clock.advance(25s); // 45 s since sending, but the answer started at 20 s
        QTest::qWait(20);
        QVERIFY(!probe.done());
        connection->write("true}");
        QVERIFY(QTest::qWaitFor([&] { return probe.done(); }, 5000));
        QCOMPARE(*probe.value(), (ApiResponse{200, QStringLiteral("{\"ok\":true}")}));
    }

    void uploadsThePictureAsAFilePart() {
        m_preferences->write(PrefKey::bearerToken, QJsonValue(storedToken));
        QByteArray picture;
        // 7 is odd, so the pattern runs through all 256 byte values; 300000 bytes make a large
        // binary file in which any altered byte would show.
        for (int i = 0; i < 300000; ++i)
            picture += char(i * 7 % 256);
        const QString path = writePicture(picture);
        auto client = makeClient();
        const auto response = runTask(client->postMultipartData({{"note", "hi"}}, path));
        QCOMPARE(response->statusCode, 200);

        const ReceivedRequest& received = m_server->requests().at(0);
        QCOMPARE(received.target, QByteArray("/api/user/update"));
        QCOMPARE(received.headers.value("authorization"), QByteArray("Bearer tok-123"));
        QCOMPARE(received.headers.value("accept"), QByteArray("application/json"));
        QVERIFY(received.headers.value("content-type").startsWith("multipart/form-data; boundary="));
        const QList<MultipartPart> parts = splitMultipart(received);
        // Two parts: the text field first, then the file.
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].headers.value("content-disposition"), QByteArray("form-data; name=\"note\""));
        QCOMPARE(parts[0].content, QByteArray("hi"));
        // The file goes under the field name profile_image with the file's own name.
        QCOMPARE(parts[1].headers.value("content-disposition"),
                 QByteArray("form-data; name=\"profile_image\"; filename=\"avatar.png\""));
        QCOMPARE(parts[1].headers.value("content-type"), QByteArray("application/octet-stream"));
        QCOMPARE(parts[1].content.size(), picture.size());
        QVERIFY(parts[1].content == picture);
    }

    void uploadNeedsAStoredToken_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("never written") << QVariant();
        QTest::newRow("signed out") << QVariant(QString());
    }
    void uploadNeedsAStoredToken() {
        QFETCH(QVariant, stored);
        if (stored.isValid())
            m_preferences->write(PrefKey::bearerToken, QJsonValue(stored.toString()));
        auto client = makeClient();
        const auto response = runTask(client->postMultipartData({}, writePicture("png")));
        // Without a stored token the upload is refused on the client side with 401 and nothing is
        // sent.
        QCOMPARE(*response, (ApiResponse{401, ApiClient::authenticationRequired}));
        // The short wait gives a request that went out anyway time to arrive.
        QTest::qWait(20);
        QVERIFY(m_server->requests().empty());
    }

    void uploadOfAMissingFileFails() {
        m_preferences->write(PrefKey::bearerToken, QJsonValue(storedToken));
        auto client = makeClient();
        // A file that does not exist ends as the connection failure.
        const auto response = runTask(client->postMultipartData({}, m_dir.filePath(QStringLiteral("none.png"))));
        QCOMPARE(*response, (ApiResponse{503, ApiClient::connectionFailed}));
    }

    void redirectToAnotherHostGetsNeitherTokenNorBody_data() {
        QTest::addColumn<bool>("post");
        QTest::addColumn<int>("status");
        QTest::newRow("GET 301") << false << 301;
        QTest::newRow("GET 302") << false << 302;
        QTest::newRow("POST 307") << true << 307;
        QTest::newRow("POST 308") << true << 308;
    }
    void redirectToAnotherHostGetsNeitherTokenNorBody() {
        QFETCH(bool, post);
        QFETCH(int, status);
        RawHttpServer elsewhere;
        elsewhere.answerWith(RawHttpServer::answer(200, "application/json", "{}"));
        // The Location header points at the other server, so following it would leave the original
        // host.
        const QByteArray location = elsewhere.baseUrl().toUtf8() + "api/user";
        m_server->answerWith("HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + location +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        m_preferences->write(PrefKey::bearerToken, QJsonValue(storedToken));
        auto client = makeClient();

        const auto response = runTask(post ? client->postData(QString(Endpoint::pinVerify), {{"pin", "1234"}})
                                           : client->getData(QString(Endpoint::user)));

        QVERIFY(response);
        // The redirect is not followed through to a success; the loop checks that anything the
        // other server did receive lacked both the token and the PIN.
        QCOMPARE(response->statusCode, 503);
        for (const ReceivedRequest& request : elsewhere.requests()) {
            QVERIFY(!request.headers.value("authorization").contains(storedToken.toUtf8()));
            QVERIFY(!request.body.contains("1234"));
        }
        // The redirect does not count as a refusal, so the token stays.
        QCOMPARE(m_preferences->textValue(PrefKey::bearerToken), storedToken);
    }

    void refusalOfAnOlderTokenKeepsTheNewerOne() {
        m_preferences->write(PrefKey::bearerToken, QJsonValue(storedToken));
        auto client = makeClient();
        QPointer<QTcpSocket> held;
        // The socket is held so the 401 can be sent only after the token has changed.
        m_server->setHandler([&held](const ReceivedRequest&, QTcpSocket* socket) { held = socket; });
        auto probe = startTask(client->getData(QString(Endpoint::user)));
        QVERIFY(QTest::qWaitFor([&] { return !held.isNull(); }, 5000));

        // The refusal of the token that was sent arrives after the user signed in again.
        m_preferences->write(PrefKey::bearerToken, QJsonValue(QStringLiteral("newer")));
        held->write(RawHttpServer::answer(401, "application/json", "{\"message\":\"Unauthenticated.\"}"));
        held->disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return probe.done(); }, 5000));

        QCOMPARE(probe.value()->statusCode, 401);
        // The 401 refused the token that was sent, so the newer one written meanwhile is kept.
        QCOMPARE(m_preferences->textValue(PrefKey::bearerToken), QStringLiteral("newer"));
    }

    void clientGoneMidRequestEndsTheCall() {
        // The server never answers, so the call is still waiting when the client is destroyed.
        m_server->setHandler([](const ReceivedRequest&, QTcpSocket*) {});
        auto client = makeClient();
        auto probe = startTask(client->getData(QString(Endpoint::user)));
        QVERIFY(QTest::qWaitFor([&] { return m_server->requests().size() == 1; }, 5000));
        // Destroying the client mid-request must still end the awaiting task, with 503, rather
        // than leave it hanging.
        client.reset();
        QVERIFY(QTest::qWaitFor([&] { return probe.done(); }, 5000));
        QCOMPARE(probe.value()->statusCode, 503);
    }
};

QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
