// The demo service's refusals, fault injection, and the state it keeps for tests to read back.

#include "demo_service_fixture.h"
#include "log_capture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Tests how the demo service refuses bad requests, how injected faults change its answers, and
// what state it records for tests to read back. Every test function, and every data row, gets a
// new DemoServiceFixture from init(). That fixture has Erin registered from kErin and her app PIN
// set to 111111. Most checks go through the fixture's call(). Two tests use a
// QNetworkAccessManager directly: one to send a multipart body, the other to send a custom header.
// A raw QTcpSocket sends malformed HTTP. Other checks read the service's records: uploads,
// connection reports, logged requests and accounts.
const QJsonObject kErin{{"email", "erin@example.org"},
                        {"password", "erin-password"},
                        {"device_id", "device-e"},
                        {"display_name", "Erin"},
                        {"username", "erin"}};

// Digs data.access_token out of the registration answer. Qt's JSON accessors give empty values for
// missing keys, so any refusal or odd shape yields an empty string rather than a crash. Callers
// check for that empty string.
QString registerErin(DemoServiceFixture& fixture) {
    const auto answer = fixture.call("POST", "api/user_registration", kErin);
    return answer.json().value("data").toObject().value("access_token").toString();
}

} // namespace

// QTest runs these private slots in declaration order. It calls init() before, and cleanup()
// after, each test function and each data row.
class TestDemoServiceAnswers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refusals_data();
    void refusals();
    void faults_data();
    void faults();
    void faultWithACountIsLiftedAfterwards();
    void accountIsDeletedOnlyWithTheDuressPin();
    void profilePictureIsKeptAndServed();
    void notificationsAreListedOnceAsNewAndKeptInHistory();
    void connectionReportsAreRecorded();
    void seedCatalogueIsServedWithItsPictures();
    void stateFileKeepsAccountsAcrossRestarts();
    void oneClientCannotHoldTheServiceDown_data();
    void oneClientCannotHoldTheServiceDown();
    void theRequestLogKeepsOnlyTheNewest();
    void logsCarryNoTokenAndNoSecret();

private:
    // Owned per test so that accounts, faults and limits never carry over from one test to the
    // next.
    std::unique_ptr<DemoServiceFixture> m_fixture;
    QString m_token;
};

// Registration must come first, because setting the PIN needs Erin's token. Later tests rely on
// the PIN 111111: the "duress PIN equal to the PIN" row, the account deletion test and the log
// test.
void TestDemoServiceAnswers::init() {
    m_fixture = std::make_unique<DemoServiceFixture>();
    m_token = registerErin(*m_fixture);
    QVERIFY(!m_token.isEmpty());
    QCOMPARE(m_fixture->call("POST", "api/user/pin/set", {{"pin", "111111"}}, m_token).status, 200);
}

void TestDemoServiceAnswers::cleanup() {
    // Destroys the fixture and its service after every test, so the next init() starts from an
    // empty service.
    m_fixture.reset();
}

// statusWord is either the string "error" or Undefined, where Undefined means the "status" key
// must be absent. fieldsInData is the exact set of keys expected under "data", and each of them
// must hold a non-empty array of messages.
void TestDemoServiceAnswers::refusals_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("statusWord");
    QTest::addColumn<QStringList>("fieldsInData");

    const QJsonValue error("error");
    const QJsonValue absent(QJsonValue::Undefined);
    // Only the email differs from Erin's registration, so the username alone causes the 409.
    QJsonObject sameNameOtherMail = kErin;
    sameNameOtherMail.insert("email", "other@example.org");
    QTest::newRow("user name taken") << QByteArray("POST") << "api/user_registration" << sameNameOtherMail << false
                                     << 409 << error << QStringList();
    // The email is optional; only one that is given is checked.
    QTest::newRow("registration fields missing")
        << QByteArray("POST") << "api/user_registration" << QJsonObject{{"username", "x"}} << false << 422 << error
        << QStringList{"username", "display_name", "device_id", "password"};
    // An email without an "@" is refused, and only "email" is reported, since every other field is
    // valid.
    QTest::newRow("registration email not an address") << QByteArray("POST") << "api/user_registration"
                                                       << QJsonObject{{"username", "xavier"},
                                                                      {"email", "xavier.example.com"},
                                                                      {"display_name", "X"},
                                                                      {"device_id", "d"},
                                                                      {"password", "password123"}}
                                                       << false << 422 << error << QStringList{"email"};
    // A wrong password and an unknown user (next row) both get the same 401 with status "error".
    // The unknown-user row also omits device_id.
    QTest::newRow("wrong password") << QByteArray("POST") << "api/login"
                                    << QJsonObject{{"username", "erin"}, {"password", "nope-nope"}, {"device_id", "d"}}
                                    << false << 401 << error << QStringList();
    QTest::newRow("unknown user") << QByteArray("POST") << "api/login"
                                  << QJsonObject{{"username", "nobody"}, {"password", "nope-nope"}} << false << 401
                                  << error << QStringList();
    // Both faults are reported in one answer: the wrong current password, and a confirmation that
    // differs from the new password.
    QTest::newRow("password change: wrong current, unequal confirmation")
        << QByteArray("POST") << "api/user/change-password"
        << QJsonObject{{"old_password", "not-it-at-all"},
                       {"password", "new-password"},
                       {"password_confirmation", "other-password"}}
        << true << 422 << error << QStringList{"old_password", "password"};
    // The current password is right here, so only the too-short new password is reported.
    QTest::newRow("password change: too short")
        << QByteArray("POST") << "api/user/change-password"
        << QJsonObject{{"old_password", "erin-password"}, {"password", "short"}, {"password_confirmation", "short"}}
        << true << 422 << error << QStringList{"password"};
    // Without a live token the answer has no "status", which tells a client its token is dead.
    QTest::newRow("missing token") << QByteArray("GET") << "api/user" << QJsonObject() << false << 401 << absent
                                   << QStringList();
    // Connection reports need a token too, and a missing one gives the same status-less 401 as
    // reading the profile.
    QTest::newRow("missing token on a report")
        << QByteArray("POST") << "api/connection/connect" << QJsonObject{{"platform", "windows"}, {"device_id", "d"}}
        << false << 401 << absent << QStringList();
    // A wrong PIN is a refusal of the request, not of the token.
    QTest::newRow("wrong PIN") << QByteArray("POST") << "api/user/pin/verify" << QJsonObject{{"pin", "222222"}} << true
                               << 401 << error << QStringList();
    // A PIN holding letters fails validation with 422, unlike the 401 for a well-formed wrong PIN.
    QTest::newRow("PIN not digits") << QByteArray("POST") << "api/user/pin/set" << QJsonObject{{"pin", "12ab"}} << true
                                    << 422 << error << QStringList{"pin"};
    // 111111 is the app PIN set in init(), so reusing it as the duress PIN is refused.
    QTest::newRow("duress PIN equal to the PIN")
        << QByteArray("POST") << "api/user/pin/set-duress" << QJsonObject{{"duress_pin", "111111"}} << true << 422
        << error << QStringList{"duress_pin"};
    // Even a proper boolean is refused while 2FA has not been set up.
    QTest::newRow("2FA toggle before setup")
        << QByteArray("POST") << "api/user/2fa/toggle" << QJsonObject{{"enabled", true}} << true << 422 << error
        << QStringList{"enabled"};
    // The text "true" does not count as a boolean, so "enabled" is reported.
    QTest::newRow("2FA toggle with a text")
        << QByteArray("POST") << "api/user/2fa/toggle" << QJsonObject{{"enabled", "true"}} << true << 422 << error
        << QStringList{"enabled"};
    // The text "17" is refused. connectionReportsAreRecorded sends the numeric 101 and is
    // accepted.
    QTest::newRow("server id as text") << QByteArray("POST") << "api/connection/connect"
                                       << QJsonObject{{"server_id", "17"}, {"platform", "windows"}, {"device_id", "d"}}
                                       << true << 422 << error << QStringList{"server_id"};
    // An unknown path sent without a token still gets 404, not 401.
    QTest::newRow("unknown path") << QByteArray("GET") << "api/nothing-here" << QJsonObject() << false << 404 << error
                                  << QStringList();
    // api/login exists only for POST, so a GET gets 405 rather than 404.
    QTest::newRow("wrong method") << QByteArray("GET") << "api/login" << QJsonObject() << false << 405 << error
                                  << QStringList();
}

// Every refusal must carry a string "message" and a "data" object, whatever the status.
void TestDemoServiceAnswers::refusals() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(bool, withToken);
    QFETCH(int, status);
    QFETCH(QJsonValue, statusWord);
    QFETCH(QStringList, fieldsInData);

    // Rows with withToken false pass an empty QString as the token.
    const auto answer = m_fixture->call(method, path, body, withToken ? m_token : QString());
    QCOMPARE(answer.status, status);
    const QJsonObject json = answer.json();
    // json.value returns Undefined for a missing key, so "absent" rows pass only when "status" is
    // left out entirely.
    QCOMPARE(json.value("status"), statusWord);
    QVERIFY(json.value("message").isString());
    const QJsonObject data = json.value("data").toObject();
    const QStringList keys = data.keys();
    // The key lists are compared as sets: order does not matter, but any extra or missing key
    // fails.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()), QSet<QString>(fieldsInData.begin(), fieldsInData.end()));
    for (const QString& field : fieldsInData)
        QVERIFY(!data.value(field).toArray().isEmpty());
}

// faultIndex picks an entry of the kinds array in faults(). status 0 is what the fixture reports
// for the dropped and hung cases. atLeastMs is a lower bound on how long the call took.
void TestDemoServiceAnswers::faults_data() {
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<int>("faultIndex");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("atLeastMs");

    QTest::newRow("status and body") << "api/products" << 0 << 500 << QByteArray(R"({"message":"boom"})") << 0;
    // The fault is registered with its query string, and faults() requests exactly that string.
    // This row checks matching on the full target, query included.
    QTest::newRow("matched with its query")
        << "api/servers?per_page=1000" << 0 << 500 << QByteArray(R"({"message":"boom"})") << 0;
    // The delay fault still returns the real answer: 200 with the three products, arriving after
    // at least 300 ms.
    QTest::newRow("delay") << "api/products" << 1 << 200 << QByteArray() << 300;
    QTest::newRow("dropped connection") << "api/products" << 2 << 0 << QByteArray() << 0;
    // hangForever never answers, so this row ends only because call() returns with status 0.
    QTest::newRow("hung request") << "api/products" << 3 << 0 << QByteArray() << 0;
}

void TestDemoServiceAnswers::faults() {
    QFETCH(QString, faultPath);
    QFETCH(int, faultIndex);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, atLeastMs);

    // The order must match the faultIndex column: 0 answer, 1 delay, 2 drop, 3 hang.
    const demo::Fault kinds[] = {demo::Fault::answer(500, R"({"message":"boom"})"), demo::Fault::delay(300),
                                 demo::Fault::dropConnection(), demo::Fault::hangForever()};
    m_fixture->service().setFault(faultPath, kinds[faultIndex]);
    // Fault paths without a query are always requested as api/products. Paths with a query are
    // requested exactly as registered.
    const QString path = faultPath.contains('?') ? faultPath : QStringLiteral("api/products");
    QElapsedTimer elapsed;
    elapsed.start();
    // The last argument, 1500, is passed to call(). Both the delay row (300 ms) and the hung row
    // depend on the call returning within the test.
    const auto answer = m_fixture->call("GET", path, {}, {}, 1500);
    QCOMPARE(answer.status, status);
    if (!body.isEmpty())
        QCOMPARE(answer.body, body);
    // Only the delay row expects 200, and it must still see the full catalogue of three products.
    if (status == 200)
        QCOMPARE(answer.json().value("data").toArray().size(), 3);
    QVERIFY(elapsed.elapsed() >= atLeastMs);
    // Other paths are not affected.
    QCOMPARE(m_fixture->call("GET", "api/app-settings").status, 200);
}

// times = 2 limits the fault to two matching requests. The third GET gets the real profile answer,
// 200, with Erin's valid token.
void TestDemoServiceAnswers::faultWithACountIsLiftedAfterwards() {
    demo::Fault twice = demo::Fault::answer(503);
    twice.times = 2;
    m_fixture->service().setFault("api/user", twice);
    QCOMPARE(m_fixture->call("GET", "api/user", {}, m_token).status, 503);
    QCOMPARE(m_fixture->call("GET", "api/user", {}, m_token).status, 503);
    QCOMPARE(m_fixture->call("GET", "api/user", {}, m_token).status, 200);
}

// Deletion needs the duress PIN, not the app PIN. The first call fails with 403 because no duress
// PIN exists yet, even though it sends the value set just after.
void TestDemoServiceAnswers::accountIsDeletedOnlyWithTheDuressPin() {
    QCOMPARE(m_fixture->call("POST", "api/user/delete-account", {{"duress_pin", "999999"}}, m_token).status, 403);
    QCOMPARE(m_fixture->call("POST", "api/user/pin/set-duress", {{"duress_pin", "999999"}}, m_token).status, 200);
    // The app PIN is not enough.
    QCOMPARE(m_fixture->call("POST", "api/user/delete-account", {{"duress_pin", "111111"}}, m_token).status, 403);
    QVERIFY(m_fixture->service().hasAccount("erin"));
    QCOMPARE(m_fixture->call("POST", "api/user/delete-account", {{"duress_pin", "999999"}}, m_token).status, 200);
    QVERIFY(!m_fixture->service().hasAccount("erin"));
    // Erin's token stops working once her account is gone.
    QCOMPARE(m_fixture->call("GET", "api/user", {}, m_token).status, 401);
    // The name is free again.
    QCOMPARE(m_fixture->call("POST", "api/user_registration", kErin).status, 200);
}

// call() sends a QJsonObject body, so the multipart upload goes through a QNetworkAccessManager
// directly, with a hand-built Authorization header.
void TestDemoServiceAnswers::profilePictureIsKeptAndServed() {
    // The picture is the eight-byte PNG signature followed by 300 filler bytes. The same bytes are
    // later compared against both the recorded upload and the served file.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, '\x7f');
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QVariant(R"(form-data; name="profile_image"; filename="me.png")"));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QVariant("application/octet-stream"));
    part.setBody(picture);
    multipart->append(part);
    QNetworkAccessManager network;
    QNetworkRequest request(m_fixture->url("api/user/update"));
    request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    QNetworkReply* reply = network.post(request, multipart);
    // Parenting the multipart to the reply keeps it alive while the request is sent and frees it
    // together with the reply.
    multipart->setParent(reply);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // QSignalSpy::wait runs the event loop for up to 5 s until the reply finishes.
    QVERIFY(finished.wait(5000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();

    // lastUpload() returns a value that tests as false when nothing was received. Each field is
    // checked against what the part declared.
    const auto upload = m_fixture->service().lastUpload();
    QVERIFY(upload);
    QCOMPARE(upload->fieldName, QString("profile_image"));
    QCOMPARE(upload->fileName, QString("me.png"));
    QCOMPARE(upload->contentType, QByteArray("application/octet-stream"));
    QCOMPARE(upload->bytes, picture);

    // The profile's profile_image value is used as a path on the service and fetched without a
    // token.
    const QString path = m_fixture->call("GET", "api/user", {}, m_token)
                             .json()
                             .value("data")
                             .toObject()
                             .value("profile_image")
                             .toString();
    QVERIFY(!path.isEmpty());
    // The part was sent as application/octet-stream, yet the served copy is expected as image/png,
    // with the exact uploaded bytes.
    const auto served = m_fixture->call("GET", path);
    QCOMPARE(served.status, 200);
    QCOMPARE(served.contentType, QByteArray("image/png"));
    QCOMPARE(served.body, picture);
}

void TestDemoServiceAnswers::notificationsAreListedOnceAsNewAndKeptInHistory() {
    auto& service = m_fixture->service();
    // pushNotification returns the ids it created: one here, for the single user.
    const QList<int> first = service.pushNotification("erin", {{"title", "Welcome"}, {"body", "Hello"}});
    service.pushNotification("erin", {{"title", "Second"}});
    QCOMPARE(first.size(), 1);
    // Seen in the history first, they are still new to the listing the desktop notifications come from.
    QCOMPARE(m_fixture->call("GET", "api/notifications?only_new=0", {}, m_token)
                 .json()["data"]
                 .toObject()
                 .value("notifications")
                 .toArray()
                 .size(),
             2);

    // The default listing shows both pushes as new, newest first, with unread_count 2. The
    // repeated call right after returns none, so listing them once uses up their "new" state.
    const auto fresh = m_fixture->call("GET", "api/notifications", {}, m_token).json().value("data").toObject();
    QCOMPARE(fresh.value("unread_count").toInt(), 2);
    const QJsonArray freshList = fresh.value("notifications").toArray();
    QCOMPARE(freshList.size(), 2);
    QCOMPARE(freshList.at(0).toObject().value("title").toString(), QString("Second")); // newest first
    // Entry 1 is "Welcome", still unread: listing a notification does not mark it read.
    QCOMPARE(freshList.at(1).toObject().value("is_read"), QJsonValue(false));
    QCOMPARE(m_fixture->call("GET", "api/notifications", {}, m_token)
                 .json()["data"]
                 .toObject()
                 .value("notifications")
                 .toArray()
                 .size(),
             0);

    // Marks "Welcome" read by its id. An unknown id gets 404.
    const QString readPath = QStringLiteral("api/notifications/%1/read").arg(first.at(0));
    QCOMPARE(m_fixture->call("POST", readPath, {}, m_token).status, 200);
    QCOMPARE(m_fixture->call("POST", "api/notifications/99999/read", {}, m_token).status, 404);
    // The history still holds both notifications, and only "Second" counts as unread. read-all
    // then brings the count to 0.
    const auto history =
        m_fixture->call("GET", "api/notifications?only_new=0&limit=50", {}, m_token).json().value("data").toObject();
    QCOMPARE(history.value("unread_count").toInt(), 1);
    QCOMPARE(history.value("notifications").toArray().size(), 2);
    QCOMPARE(m_fixture->call("POST", "api/notifications/read-all", {}, m_token).status, 200);
    QCOMPARE(m_fixture->call("GET", "api/notifications", {}, m_token).json()["data"].toObject()["unread_count"].toInt(),
             0);

    // The admin path is closed until a token is configured, and then needs it.
    const QJsonObject push{{"username", "erin"}, {"title", "From admin"}};
    QCOMPARE(m_fixture->call("POST", "admin/notifications", push).status, 403);
    service.setAdminToken("admin-secret");
    QCOMPARE(m_fixture->call("POST", "admin/notifications", push).status, 403);
    // call() cannot set the X-Admin-Token header, so this request is built by hand, including the
    // JSON content type.
    QNetworkAccessManager network;
    QNetworkRequest request(m_fixture->url("admin/notifications"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("X-Admin-Token", "admin-secret");
    QNetworkReply* reply = network.post(request, QJsonDocument(push).toJson());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();
    // The admin push arrives as one new unread notification.
    QCOMPARE(m_fixture->call("GET", "api/notifications", {}, m_token).json()["data"].toObject()["unread_count"].toInt(),
             1);
}

// Each connect and disconnect is recorded in order, with the body exactly as sent. Here that gives
// four reports: two connects, then two disconnects.
void TestDemoServiceAnswers::connectionReportsAreRecorded() {
    const QJsonObject connect{{"server_id", 101},
                              {"platform", "windows"},
                              {"device_id", "device-e"},
                              {"device_name", "Desk"},
                              {"country_name", "Germany"}};
    const auto first = m_fixture->call("POST", "api/connection/connect", connect, m_token);
    QCOMPARE(first.status, 200);
    const QJsonValue id = first.json().value("data").toObject().value("connection_id");
    // JSON numbers read back as doubles, so isDouble() checks that connection_id is a number.
    QVERIFY(id.isDouble());
    const auto second = m_fixture->call("POST", "api/connection/connect", connect, m_token);
    // A repeated connect with the same body gets a new id.
    QVERIFY(second.json().value("data").toObject().value("connection_id") != id);
    QCOMPARE(
        m_fixture
            ->call("POST", "api/connection/disconnect", {{"connection_id", id}, {"device_id", "device-e"}}, m_token)
            .status,
        200);
    // A disconnect without connection_id is still accepted; its report records connectionId 0
    // (checked below).
    QCOMPARE(m_fixture->call("POST", "api/connection/disconnect", {{"device_id", "device-e"}}, m_token).status, 200);

    const auto reports = m_fixture->service().connectionReports();
    QCOMPARE(reports.size(), 4);
    QCOMPARE(reports.at(0).kind, QString("connect"));
    QCOMPARE(reports.at(0).body, connect);
    QCOMPARE(reports.at(2).kind, QString("disconnect"));
    QCOMPARE(reports.at(2).connectionId, id.toInt());
    QCOMPARE(reports.at(3).connectionId, 0);
}

// per_page=1000 fetches the whole seed catalogue in one page. total_items must equal the returned
// count, so nothing was cut off.
void TestDemoServiceAnswers::seedCatalogueIsServedWithItsPictures() {
    const auto answer = m_fixture->call("GET", "api/servers?per_page=1000");
    QCOMPARE(answer.status, 200);
    const QJsonArray servers = answer.json().value("data").toArray();
    QCOMPARE(answer.json().value("pagination").toObject().value("total_items").toInt(), int(servers.size()));
    QVERIFY(servers.size() >= 35 && servers.size() <= 45);
    QHash<QString, int> perLocation;
    int numericIds = 0, textIds = 0, withoutLocation = 0, withoutConfiguration = 0;
    QSet<QString> icons;
    for (const QJsonValue& value : servers) {
        const QJsonObject server = value.toObject();
        // The seed mixes numeric and text ids, and both kinds must occur.
        server.value("id").isDouble() ? ++numericIds : ++textIds;
        if (server.contains("vpn_country"))
            ++perLocation[server.value("vpn_country").toString()];
        else
            ++withoutLocation;
        // Exactly one server lacks a wireguard_configuration. Every other one must contain a
        // [Peer] section.
        if (!server.contains("wireguard_configuration"))
            ++withoutConfiguration;
        else
            QVERIFY(server.value("wireguard_configuration").toString().contains("[Peer]"));
        // Icons go into a set so each distinct flag is fetched only once.
        icons.insert(server.value("country").toObject().value("icon").toString());
    }
    QVERIFY(perLocation.size() >= 12);
    // At least three locations must have more than one server.
    QVERIFY(std::count_if(perLocation.begin(), perLocation.end(), [](int n) { return n > 1; }) >= 3);
    QVERIFY(numericIds > 0 && textIds > 0);
    QVERIFY(withoutLocation >= 2);
    QCOMPARE(withoutConfiguration, 1);
    for (const QString& icon : std::as_const(icons)) {
        // An absolute icon URL must point back at this service, and is turned into a path by
        // removing the base URL. Relative icons are used as they stand.
        const QString path = icon.startsWith("http") ? icon.mid(m_fixture->baseUrl().size()) : icon;
        QVERIFY2(icon.startsWith("http") ? icon.startsWith(m_fixture->baseUrl()) : true, qPrintable(icon));
        const auto flag = m_fixture->call("GET", path);
        QCOMPARE(flag.status, 200);
        QVERIFY(flag.body.startsWith("\x89PNG"));
    }

    QCOMPARE(m_fixture->call("GET", "api/products").json().value("data").toArray().size(), 3);
    const QJsonObject settings = m_fixture->call("GET", "api/app-settings").json().value("data").toObject();
    // Each link in the app settings must point into the service and be served with 200.
    for (const char* key : {"faq_url", "contact_us_url", "privacy_policy_url", "terms_and_conditions_url"}) {
        const QString address = settings.value(key).toString();
        QVERIFY2(address.startsWith(m_fixture->baseUrl()), key);
        QCOMPARE(m_fixture->call("GET", address.mid(m_fixture->baseUrl().size())).status, 200);
    }
    // The whole answer must equal this one-key object.
    QCOMPARE(m_fixture->call("GET", "ip").json(), QJsonObject({{"query", "127.0.0.1"}}));
}

// The inner scope ends the first fixture before its state file is read. The second fixture then
// shows that the file alone restores the account, the token and the PIN.
void TestDemoServiceAnswers::stateFileKeepsAccountsAcrossRestarts() {
    QTemporaryDir directory;
    const QString stateFile = directory.filePath("state.json");
    QString token;
    {
        DemoServiceFixture first;
        QVERIFY(first.service().useStateFile(stateFile));
        token = registerErin(first);
        QCOMPARE(first.call("POST", "api/user/pin/set", {{"pin", "424242"}}, token).status, 200);
    }
    // An unreadable file yields an empty array, which the next check turns into a failure.
    const QByteArray saved = [&] {
        QFile file(stateFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!saved.isEmpty());
    // The file must hold neither the plain password, nor the PIN, nor the token. Yet after the
    // restart all three are still accepted.
    QVERIFY(!saved.contains("erin-password"));
    QVERIFY(!saved.contains("424242"));
    QVERIFY(!saved.contains(token.toUtf8()));

    DemoServiceFixture second;
    QVERIFY(second.service().useStateFile(stateFile));
    QCOMPARE(second.call("GET", "api/user", {}, token).status, 200);
    QCOMPARE(second.call("POST", "api/user/pin/verify", {{"pin", "424242"}}, token).status, 200);
    QCOMPARE(second.call("POST", "api/login", {{"username", "erin"}, {"password", "erin-password"}}).status, 200);
}

// Each row sends a request that breaks one limit set in the test. A 100000-byte body or header is
// far over 4096 bytes. The half-sent body declares 10 bytes, sends one, then goes quiet past the
// 300 ms idle timeout.
void TestDemoServiceAnswers::oneClientCannotHoldTheServiceDown_data() {
    QTest::addColumn<QByteArray>("sent");
    // The header block is left open here, and each row finishes it differently.
    const QByteArray post = "POST /api/user/pin/verify HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
    QTest::newRow("body over the limit") << post + "Content-Length: 100000\r\n\r\n" + QByteArray(100000, ' ');
    QTest::newRow("header section over the limit") << post + "X-Filler: " + QByteArray(100000, 'a');
    QTest::newRow("half-sent request left idle") << post + "Content-Length: 10\r\n\r\n{";
}

// A raw socket is needed to send malformed or unfinished HTTP. The service must close the
// connection, record no request, and keep answering other clients.
void TestDemoServiceAnswers::oneClientCannotHoldTheServiceDown() {
    QFETCH(QByteArray, sent);
    demo::ServiceLimits limits;
    limits.maxHeaderBytes = 4096;
    limits.maxBodyBytes = 4096;
    limits.idleTimeoutMs = 300;
    m_fixture->service().setLimits(limits);
    // Clearing the log first means any recorded request must come from the malformed data.
    m_fixture->service().clearRequests();

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_fixture->port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(sent);
    // QTRY polls while running the event loop, so the socket can see the close within 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);

    QVERIFY(m_fixture->service().requests().isEmpty());
    QCOMPARE(m_fixture->call("GET", "api/user", {}, m_token).status, 200);
}

// Recorded requests are capped both by count and by total size, keeping the newest. With a cap of
// 3, five calls leave n=2, n=3 and n=4.
void TestDemoServiceAnswers::theRequestLogKeepsOnlyTheNewest() {
    demo::ServiceLimits limits;
    limits.maxRecordedRequests = 3;
    limits.maxRecordedBytes = 1000;
    m_fixture->service().setLimits(limits);
    for (int i = 0; i < 5; ++i)
        m_fixture->call("GET", QStringLiteral("api/user?n=%1").arg(i), {}, m_token);
    QCOMPARE(m_fixture->service().requests().size(), 3);
    QCOMPARE(m_fixture->service().requests().last().target, QStringLiteral("api/user?n=4"));

    // Two 800-character PIN bodies together exceed the 1000-byte cap. Only the latest request,
    // with its body of over 800 bytes, remains, and the three small ones are evicted too.
    m_fixture->call("POST", "api/user/pin/verify", {{"pin", QString(800, u'1')}}, m_token);
    m_fixture->call("POST", "api/user/pin/verify", {{"pin", QString(800, u'2')}}, m_token);
    QCOMPARE(m_fixture->service().requests().size(), 1);
}

void TestDemoServiceAnswers::logsCarryNoTokenAndNoSecret() {
    // LogCapture collects log output while it lives. Neither the token nor the PIN may appear in
    // it.
    LogCapture log;
    QCOMPARE(m_fixture->call("POST", "api/user/pin/verify", {{"pin", "111111"}}, m_token).status, 200);
    QVERIFY(log.matching(m_token).isEmpty());
    QVERIFY(log.matching(QStringLiteral("111111")).isEmpty());
}

// Runs the tests with a non-GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestDemoServiceAnswers)
#include "tst_demo_service_answers.moc"
