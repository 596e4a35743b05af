// The backend models: value kinds, flags, dates, failure on wrong types and the key order they write.

#include "model/json_fields.h"
#include "model/plain_server_list.h"
#include "model/product_model.h"
#include "model/register_model.h"
#include "model/response_model.h"
#include "model/server_model.h"
#include "model/settings_model.h"
#include "model/user_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>

#include <ctime>

namespace {

QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Which model a row builds, so one table covers them all.
bool builds(const QString& model, const QJsonObject& json) {
    // Names are matched exactly. Any name not listed here, such as "response", falls through to
    // Response1Model below, so a misspelt row name silently tests that model instead of failing.
    if (model == u"user")
        return User::fromJson(json).has_value();
    if (model == u"user answer")
        return UserModel::fromJson(json).has_value();
    if (model == u"server")
        return Server::fromJson(json).has_value();
    if (model == u"server answer")
        return ServerModel::fromJson(json).has_value();
    if (model == u"register answer")
        return RegisterModel::fromJson(json).has_value();
    if (model == u"settings answer")
        return SettingsModel::fromJson(json).has_value();
    if (model == u"product answer")
        return ProductModel::fromJson(json).has_value();
    return Response1Model::fromJson(json).has_value();
}

} // namespace

// QTest runs each foo_data slot to fill a table and then runs foo once per row, with the row's
// columns read back through QFETCH.
class TestModels : public QObject {
    Q_OBJECT

private slots:
    // The int column encodes an optional flag so that one QCOMPARE checks both presence and value:
    // -1 means no value, 0 means false and 1 means true.
    void readsFlagsTheWaysTheBackendWritesThem_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected"); // -1 none, 0 no, 1 yes

        // A missing key and a JSON null both read as no flag at all, not as false.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << -1;
        QTest::newRow("null") << QJsonValue() << -1;
        QTest::newRow("true") << QJsonValue(true) << 1;
        QTest::newRow("false") << QJsonValue(false) << 0;
        QTest::newRow("1") << QJsonValue(1) << 1;
        QTest::newRow("0") << QJsonValue(0) << 0;
        // Among integers only 1 reads as yes. Any other integer, such as 2, reads as no rather
        // than as no value.
        QTest::newRow("2") << QJsonValue(2) << 0;
        QTest::newRow("\"1\"") << QJsonValue("1") << 1;
        // Case is ignored, so "TRUE" reads as yes. Other text, even the empty string, reads as no
        // rather than absent.
        QTest::newRow("\"TRUE\"") << QJsonValue("TRUE") << 1;
        QTest::newRow("\"no\"") << QJsonValue("no") << 0;
        QTest::newRow("\"\"") << QJsonValue("") << 0;
        // Unlike text and integers, a fractional number, a list or an object is not coerced and
        // gives no flag.
        QTest::newRow("1.5") << QJsonValue(1.5) << -1;
        QTest::newRow("list") << QJsonValue(QJsonArray{1}) << -1;
        QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << -1;
    }
    void readsFlagsTheWaysTheBackendWritesThem() {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        // _toBool returns std::optional<bool>. int(*flag) turns true and false into 1 and 0 to
        // match the table.
        const auto flag = User::_toBool(value);
        QCOMPARE(flag.has_value() ? int(*flag) : -1, expected);
    }

    // The flag keys go through the same rules as the table above. "has_duress_pin_x" is no known
    // key, so its 5 neither fails the user nor sets a flag. is_2fa_enabled is absent from the
    // text, so it stays empty.
    void readsTheUsersFlags() {
        const auto user =
            User::fromJson(object("{\"has_pin\": 1, \"has_duress_pin\": \"true\", \"is_pin_enabled\": \"1\", "
                                  "\"is_duress_pin_enabled\": 0, \"has_2fa\": \"no\", \"has_duress_pin_x\": 5}"));
        QVERIFY(user);
        QCOMPARE(user->hasPin, std::optional(true));
        QCOMPARE(user->hasDuressPin, std::optional(true));
        QCOMPARE(user->isPinEnabled, std::optional(true));
        QCOMPARE(user->isDuressPinEnabled, std::optional(false));
        QCOMPARE(user->has2fa, std::optional(false));
        QCOMPARE(user->is2faEnabled, std::optional<bool>());
    }

    // Each row names a model for builds(), gives one key a value of an unusual or wrong kind, and
    // says whether fromJson must still succeed.
    void buildsOnlyFromTheDeclaredTypes_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("builds");

        // A user id must be a JSON integer: 7 builds, while "7" and 7.5 both fail the whole user.
        QTest::newRow("user id as text") << "user" << QByteArray("{\"id\": \"7\"}") << false;
        QTest::newRow("user id as integer") << "user" << QByteArray("{\"id\": 7}") << true;
        QTest::newRow("user id with a fraction") << "user" << QByteArray("{\"id\": 7.5}") << false;
        QTest::newRow("user name as object") << "user" << QByteArray("{\"name\": {}}") << false;
        // Flags and the picture accept a value of any kind, so a list or a number under them does
        // not fail the user.
        QTest::newRow("user flag of any type") << "user" << QByteArray("{\"has_pin\": [1]}") << true;
        QTest::newRow("user picture of any type") << "user" << QByteArray("{\"profile_image\": 3}") << true;
        // created_at must be ISO 8601 text. Free text or a Unix time number fails.
        QTest::newRow("user date not ISO 8601") << "user" << QByteArray("{\"created_at\": \"yesterday\"}") << false;
        QTest::newRow("user date as number") << "user" << QByteArray("{\"created_at\": 1700000000}") << false;
        // Null is accepted for every member, even those whose non-null value is type-checked.
        QTest::newRow("all null") << "user" << QByteArray("{\"id\": null, \"name\": null, \"created_at\": null}")
                                  << true;
        // vpn_country must be text, while a server id accepts both a number and text;
        // keepsServerIdsAsSent shows that the kind is kept.
        QTest::newRow("server location as number") << "server" << QByteArray("{\"vpn_country\": 5}") << false;
        QTest::newRow("server id as number") << "server" << QByteArray("{\"id\": 12}") << true;
        QTest::newRow("server id as text") << "server" << QByteArray("{\"id\": \"12\"}") << true;
        // country must be an object, and its own members are typed too, so a text id inside it
        // fails the whole server.
        QTest::newRow("server country not an object") << "server" << QByteArray("{\"country\": \"DE\"}") << false;
        QTest::newRow("server country with bad id")
            << "server" << QByteArray("{\"country\": {\"id\": \"1\"}}") << false;
        // A missing data list is accepted. But a single element that is not an object, or a single
        // bad server, fails the whole answer rather than being skipped.
        QTest::newRow("server list without data") << "server answer" << QByteArray("{\"status\": \"ok\"}") << true;
        QTest::newRow("server list element not an object")
            << "server answer" << QByteArray("{\"data\": [{\"id\": 1}, 2]}") << false;
        QTest::newRow("server list one bad server")
            << "server answer" << QByteArray("{\"data\": [{\"id\": 1}, {\"name\": false}]}") << false;
        QTest::newRow("server list data not a list") << "server answer" << QByteArray("{\"data\": {}}") << false;
        // Failures in nested objects propagate: a bad user inside a user answer, or a non-text
        // token inside a register answer, fails the answer.
        QTest::newRow("user answer nested user bad")
            << "user answer" << QByteArray("{\"data\": {\"email\": 1}}") << false;
        QTest::newRow("register answer token not text")
            << "register answer" << QByteArray("{\"data\": {\"access_token\": 1}}") << false;
        // Settings addresses accept any kind of value, like server ids, while the settings id must
        // be a number.
        QTest::newRow("settings address as number")
            << "settings answer" << QByteArray("{\"data\": {\"faq_url\": 42}}") << true;
        QTest::newRow("settings id as text") << "settings answer" << QByteArray("{\"data\": {\"id\": \"1\"}}") << false;
        // Null product data is accepted, but a sort order sent as text fails.
        QTest::newRow("products null data") << "product answer" << QByteArray("{\"data\": null}") << true;
        QTest::newRow("product sort order as text")
            << "product answer" << QByteArray("{\"data\": [{\"sort_order\": \"1\"}]}") << false;
        // "response" matches none of the names in builds(), so this row reaches Response1Model
        // through the fallback.
        QTest::newRow("change-password message not text")
            << "response" << QByteArray("{\"message\": [\"x\"]}") << false;
    }
    void buildsOnlyFromTheDeclaredTypes() {
        QFETCH(QString, model);
        QFETCH(QByteArray, json);
        QFETCH(bool, builds);
        // The :: prefix is needed because the local builds from QFETCH hides the helper of the
        // same name.
        QCOMPARE(::builds(model, QJsonDocument::fromJson(json).object()), builds);
    }

    // Ids keep their JSON kind through reading and writing: 12 stays a number and "12" stays text.
    void keepsServerIdsAsSent() {
        const auto model = serverModelFromJson("{\"data\": [{\"id\": 12}, {\"id\": \"12\"}]}");
        QVERIFY(model);
        // The u suffix matches the unsigned size type of data, so QCOMPARE sees one type on both
        // sides.
        QCOMPARE(model->data.size(), 2u);
        QCOMPARE(model->data[0].id, QJsonValue(12));
        QCOMPARE(model->data[1].id, QJsonValue("12"));
        // toJsonText() writes compact text with id first, so the written object must begin exactly
        // with the id and no spaces.
        QVERIFY(model->data[0].toJson().toJsonText().startsWith("{\"id\":12,"));
        QVERIFY(model->data[1].toJson().toJsonText().startsWith("{\"id\":\"12\","));
    }

    // The results are dereferenced without a check, because these texts must parse. An absent or
    // null list gives an empty data rather than a failure.
    void missingOrNullListsAreEmpty() {
        QVERIFY(serverModelFromJson("{\"status\": \"ok\"}")->data.empty());
        QVERIFY(serverModelFromJson("{\"data\": null}")->data.empty());
        QVERIFY(productModelFromJson("{}")->data.empty());
    }

    // Each row gives created_at as read and as written back. Writing always shows milliseconds,
    // and adds a trailing Z only for dates that carried a zone.
    void writesDates_data() {
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<QJsonValue>("written");

        QTest::newRow("null") << QJsonValue() << QJsonValue();
        // The fraction is written to milliseconds: .123456 becomes .123, and a time without a
        // fraction gets .000.
        QTest::newRow("UTC with microseconds")
            << QJsonValue("2024-01-15T10:30:00.123456Z") << QJsonValue("2024-01-15T10:30:00.123Z");
        QTest::newRow("UTC without fraction")
            << QJsonValue("2024-01-15T10:30:00Z") << QJsonValue("2024-01-15T10:30:00.000Z");
        // An offset is folded into UTC: 10:30 at +02:00 is written as 08:30Z.
        QTest::newRow("offset read as UTC")
            << QJsonValue("2024-01-15T10:30:00+02:00") << QJsonValue("2024-01-15T08:30:00.000Z");
        // A blank in place of T and an offset without a colon are both accepted. 00:30 at -01:30
        // becomes 00:30 + 1:30 = 02:00Z.
        QTest::newRow("blank separator, compact offset")
            << QJsonValue("2024-01-15 00:30:00-0130") << QJsonValue("2024-01-15T02:00:00.000Z");
        // Without a zone the time is taken as local and written without a Z. A date alone becomes
        // local midnight, and 29 February 2024 is valid because 2024 is a leap year.
        QTest::newRow("no zone stays local")
            << QJsonValue("2024-01-15T10:30:00") << QJsonValue("2024-01-15T10:30:00.000");
        QTest::newRow("date only") << QJsonValue("2024-02-29") << QJsonValue("2024-02-29T00:00:00.000");
    }
    void writesDates() {
        QFETCH(QJsonValue, sent);
        QFETCH(QJsonValue, written);
        // Country serves here as the smallest model that holds a created_at date.
        const auto country = Country::fromJson(QJsonObject{{"created_at", sent}});
        QVERIFY(country);
        QCOMPARE(country->toJson().toObject().value("created_at"), written);
    }

    // Each row names a time zone and a local time that the zone skips or repeats. The expected
    // text is where reading lands after the zone's rules are applied.
    void zonelessDatesReadBackTheSameInEveryZone_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("written");
        // A time inside a spring gap does not exist locally, so it moves forward by the gap's
        // length: 02:30 becomes 03:30 in a one-hour gap.
        QTest::newRow("Berlin, inside the spring gap") << QByteArray("Europe/Berlin") << "2024-03-31T02:30:00"
                                                       << "2024-03-31T03:30:00.000";
        QTest::newRow("New York, inside the spring gap") << QByteArray("America/New_York") << "2024-03-10T02:15:00"
                                                         << "2024-03-10T03:15:00.000";
        // A half-hour gap moves the time only 30 minutes, so 02:10 becomes 02:40.
        QTest::newRow("Lord Howe, half-hour gap") << QByteArray("Australia/Lord_Howe") << "2024-10-06T02:10:00"
                                                  << "2024-10-06T02:40:00.000";
        // When midnight itself is skipped, a date alone lands on the first hour that exists,
        // 01:00.
        QTest::newRow("Santiago, midnight skipped") << QByteArray("America/Santiago") << "2024-09-08"
                                                    << "2024-09-08T01:00:00.000";
        // An hour that occurs twice is written back unchanged.
        QTest::newRow("Berlin, repeated autumn hour") << QByteArray("Europe/Berlin") << "2024-10-27T02:30:00"
                                                      << "2024-10-27T02:30:00.000";
    }
    void zonelessDatesReadBackTheSameInEveryZone() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, sent);
        QFETCH(QString, written);
        // TZ is set and tzset() is called so that the C library's local time follows the row's
        // zone. The guard restores both even when a failed QCOMPARE returns early, so later tests
        // keep the original zone.
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        const auto restore = qScopeGuard([&] {
            // An empty saved value is treated as unset, so TZ is removed rather than set to empty
            // text.
            previous.isEmpty() ? qunsetenv("TZ") : qputenv("TZ", previous);
            tzset();
        });

        // The date is read, written, read again and written again, and both written forms must
        // match. So the shifted time must itself be a valid local time that a second pass leaves
        // where it is.
        const auto user = User::fromJson(QJsonObject{{"updated_at", sent}});
        QVERIFY(user);
        const QJsonObject first = user->toJson().toObject();
        QCOMPARE(first.value("updated_at").toString(), written);
        const auto again = User::fromJson(first);
        QVERIFY(again);
        QCOMPARE(again->toJson().toObject(), first);
    }

    void rejectsMalformedDates_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("no day") << "2024-01";
        QTest::newRow("bad month") << "2024-13-01";
        // 2023 is not a leap year, so 29 February is rejected there, unlike the 2024 date in
        // writesDates.
        QTest::newRow("bad day") << "2023-02-29";
        QTest::newRow("bad hour") << "2024-01-15T25:00:00Z";
        // A dot must be followed by at least one digit, an offset needs hours and minutes, and any
        // text after the date fails the whole value.
        QTest::newRow("empty fraction") << "2024-01-15T10:30:00.Z";
        QTest::newRow("trailing text") << "2024-01-15T10:30:00Z now";
        QTest::newRow("bad zone") << "2024-01-15T10:30:00+2";
    }
    void rejectsMalformedDates() {
        QFETCH(QString, text);
        QVERIFY(!Country::fromJson(QJsonObject{{"created_at", text}}));
    }

    // Even a default-built model writes every one of its keys. keys() on the written object
    // follows the members' order, not the sorted order that a QJsonObject's keys() would give.
    void writesKeysInTheirOrder() {
        const QStringList userKeys{"id",
                                   "name",
                                   "display_name",
                                   "email",
                                   "phone",
                                   "is_verified",
                                   "login_mode",
                                   "device_id",
                                   "profile_image",
                                   "status",
                                   "created_at",
                                   "updated_at",
                                   "has_pin",
                                   "has_duress_pin",
                                   "is_pin_enabled",
                                   "is_duress_pin_enabled",
                                   "has_2fa",
                                   "is_2fa_enabled"};
        QCOMPARE(User().toJson().keys(), userKeys);
        const QStringList serverKeys{"id",
                                     "country_id",
                                     "vpn_country",
                                     "name",
                                     "vpn_credentials_username",
                                     "vpn_credentials_password",
                                     "udp_configuration",
                                     "tcp_configuration",
                                     "ikev2_server_address",
                                     "wireguard_configuration",
                                     "status",
                                     "created_at",
                                     "updated_at",
                                     "country"};
        QCOMPARE(Server().toJson().keys(), serverKeys);
        QCOMPARE(RegisterData().toJson().keys(),
                 (QStringList{"user", "access_token", "token_type", "recovery_phrase"}));
        // Only the number of product keys is pinned here, not their order.
        QCOMPARE(Product().toJson().keys().size(), 12);
    }

    // The server is read, written, read again and written again, and the two written texts must
    // match byte for byte. Newlines in the configuration must survive both escaping and
    // unescaping.
    void storedTextReadsBackTheSame() {
        // The stored "selected_server" text must survive a restart unchanged.
        const QByteArray sent = "{\"id\":\"de-1\",\"country_id\":3,\"vpn_country\":\"Berlin\",\"name\":\"DE 1\", "
                                "\"wireguard_configuration\":\"[Interface]\\nPrivateKey = x\\n\",\"status\":1, "
                                "\"created_at\":\"2024-01-15T10:30:00.000Z\",\"updated_at\":null, "
                                "\"country\":{\"id\":3,\"name\":\"Germany\",\"icon\":\"flags/de.svg\",\"status\":1}}";
        const auto server = Server::fromJson(QJsonDocument::fromJson(sent).object());
        QVERIFY(server);
        // toJsonText() gives the text that is stored, so its round trip is the one that matters.
        const QByteArray stored = server->toJson().toJsonText();
        const auto reread = Server::fromJson(QJsonDocument::fromJson(stored).object());
        QVERIFY(reread);
        QCOMPARE(reread->toJson().toJsonText(), stored);
        QCOMPARE(reread->wireguardConfiguration, QStringLiteral("[Interface]\nPrivateKey = x\n"));
        QCOMPARE(reread->country->icon, QStringLiteral("flags/de.svg"));
    }

    // Members are matched by their key as stored, not as a QString: spelled with escapes, surrounded by keys
    // that are none of a server's, or next to keys that only start or end the same, each is still read.
    void readsServerMembersByTheirKey_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("countryName");

        QTest::newRow("plain") << QByteArray(R"({"id":7,"name":"S","country":{"name":"C"}})") << QJsonValue(7)
                               << std::optional<QString>("S") << std::optional<QString>("C");
        QTest::newRow("escaped keys") << QByteArray(R"({"\u0069d":7,"n\u0061me":"S","country":{"nam\u0065":"C"}})")
                                      << QJsonValue(7) << std::optional<QString>("S") << std::optional<QString>("C");
        QTest::newRow("unknown keys between")
            << QByteArray(R"({"Aa":1,"id":7,"idx":8,"nam":"X","name":"S",
                                                             "name_long":"Y","zz":{},"country":{"a":1,"name":"C",
                                                             "names":"Z","\u00f1":2}})")
            << QJsonValue(7) << std::optional<QString>("S") << std::optional<QString>("C");
        // A key that differs from name only by a non-ASCII letter is unknown. The text id "7"
        // stays text. A country whose only key is unknown still builds, but has no name.
        QTest::newRow("non-ASCII keys and texts")
            << QByteArray("{\"n\xc3\xa4me\":\"X\",\"name\":\"S\xc3\xa9\",\"id\":\"7\",\"country\":{\"\xc3\xb1\":1}}")
            << QJsonValue("7") << std::optional<QString>(QStringLiteral("S\u00e9")) << std::optional<QString>();
        // Keys are matched with case, so ID and Name are unknown, and the server builds with a
        // null id and no name.
        QTest::newRow("only unknown keys") << QByteArray(R"({"ID":7,"Name":"S"})") << QJsonValue()
                                           << std::optional<QString>() << std::optional<QString>();
    }
    void readsServerMembersByTheirKey() {
        QFETCH(QByteArray, json);
        QFETCH(QJsonValue, id);
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, countryName);
        const QJsonDocument document = QJsonDocument::fromJson(json);
        QVERIFY(document.isObject());
        const auto server = Server::fromJson(document.object());
        QVERIFY(server);
        QCOMPARE(server->id, id);
        QCOMPARE(server->name, name);
        // The country may be absent, in which case the value compared is an empty optional.
        QCOMPARE(server->country ? server->country->name : std::nullopt, countryName);
        // A wrong type under an escaped key still fails the server.
        QVERIFY(!Server::fromJson(QJsonDocument::fromJson(R"({"id":7,"n\u0061me":5})").object()));
    }

    // The catalogue is read straight from its text when it is plain JSON of the expected shape, and the general
    // way otherwise; either way the models and the error text are those of the general way.
    void readsTheCatalogueAsTheGeneralWayDoes_data() {
        // readDirectly says only whether readPlainServerList accepts the text. Whichever path
        // serverModelFromJson takes, its result must equal parseObject followed by
        // ServerModel::fromJson.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readDirectly");

        // The full answer stays within what the direct reader takes: ids of both kinds,
        // microsecond and offset dates, escaped newlines, a boolean status and a null country.
        QTest::newRow("backend's answer")
            << QByteArray(R"({"status":"success","message":"Servers fetched","pagination":{"total_items":2,
                "items_per_page":1000,"current_page":1,"total_pages":1},"data":[{"id":"7","country_id":3,
                "vpn_country":"Berlin","name":"DE 1","vpn_credentials_username":"u","vpn_credentials_password":"p",
                "udp_configuration":"client\ndev tun\n","tcp_configuration":null,"ikev2_server_address":"ike",
                "wireguard_configuration":"[Interface]\nPrivateKey = x\n","status":1,
                "created_at":"2024-01-15T10:30:00.000000Z","updated_at":"2024-06-01T08:00:00+02:00",
                "country":{"id":3,"name":"Germany","icon":"flags/de.svg","status":1,"created_at":"2023-11-02",
                "updated_at":null}},{"id":8,"status":false,"country":null}]})")
            << true;
        // Every JSON escape and multi-byte UTF-8 text are read directly, and an escaped unknown
        // key is simply skipped.
        QTest::newRow("escapes and non-ASCII")
            << QByteArray("{\"data\":[{\"id\":-12,\"name\":\"T\\u00fcrkiye \\/ \\\"x\\\" \\\\ \\b\\f\\n\\r\\t\","
                          "\"n\\u0061me2\":1,\"vpn_country\":\"C\xc3\xb4te d\xe2\x80\x99Ivoire \xf0\x9f\x98\x80\"}]}")
            << true;
        // Unknown members are skipped whatever their kind or depth, including a fraction such as
        // -0.25. Whitespace around the object is allowed.
        QTest::newRow("unknown members of every kind")
            << QByteArray(R"( {"data":[{"id":1,"extra":{"a":[[{"b":{}}],-0.25,0,true,false,null,"t"]}}],"x":[]} )")
            << true;
        QTest::newRow("null data") << QByteArray(R"({"status":null,"pagination":null,"data":null})") << true;
        // From here on the direct reader declines and the general path decides: duplicate keys, a
        // fraction in a kept value, exponents, control characters, wrong kinds, bad dates,
        // trailing commas or text, and non-objects.
        QTest::newRow("key given twice") << QByteArray(R"({"data":[{"id":1,"id":2}]})") << false;
        QTest::newRow("fraction in a kept value") << QByteArray(R"({"data":[{"id":1,"status":1.5}]})") << false;
        QTest::newRow("exponent") << QByteArray(R"({"data":[{"id":1,"extra":1e5}]})") << false;
        QTest::newRow("raw tab in a text") << QByteArray("{\"data\":[{\"name\":\"a\tb\"}]}") << false;
        QTest::newRow("escaped control character") << QByteArray(R"({"data":[{"name":"a\u0001b"}]})") << false;
        QTest::newRow("wrong kind") << QByteArray(R"({"data":[{"id":1},{"name":5}]})") << false;
        QTest::newRow("bad date") << QByteArray(R"({"data":[{"created_at":"2023-02-29"}]})") << false;
        QTest::newRow("trailing comma") << QByteArray(R"({"data":[{"id":1},]})") << false;
        QTest::newRow("trailing text") << QByteArray(R"({"data":[]} x)") << false;
        QTest::newRow("not an object") << QByteArray("[]") << false;
    }
    void readsTheCatalogueAsTheGeneralWayDoes() {
        QFETCH(QByteArray, json);
        QFETCH(bool, readDirectly);
        const QString text = QString::fromUtf8(json);
        // The direct reader's acceptance is checked first. The two paths must then agree on
        // success and on the error text.
        QCOMPARE(readPlainServerList(text).has_value(), readDirectly);

        QString error, generalError;
        const auto model = serverModelFromJson(text, &error);
        const auto object = JsonFields::parseObject(text, &generalError);
        const auto general = object ? ServerModel::fromJson(*object, &generalError) : std::nullopt;
        QCOMPARE(model.has_value(), general.has_value());
        QCOMPARE(error, generalError);
        if (!model)
            return;
        // Comparing the written text checks content and key order. Comparing ids as variants also
        // checks the kind each path stored for them.
        QCOMPARE(model->toJson().toJsonText(), general->toJson().toJsonText());
        for (std::size_t i = 0; i < model->data.size(); ++i)
            QCOMPARE(model->data[i].id.toVariant(), general->data[i].id.toVariant());
    }

    // Settings addresses keep whatever JSON kind was sent, so 42 stays a number. An address that
    // was not sent is a null QJsonValue.
    void keepsSettingsAddressesAsSent() {
        const auto settings = settingsModelFromJson("{\"data\": {\"faq_url\": 42, \"contact_us_url\": \"https://c\"}}");
        QVERIFY(settings);
        QCOMPARE(settings->data->faqUrl, QJsonValue(42));
        QCOMPARE(settings->data->contactUsUrl, QJsonValue("https://c"));
        QCOMPARE(settings->data->privacyPolicyUrl, QJsonValue());
    }

    // Each text is something other than a JSON object: not JSON, a bare string, a list, or
    // nothing.
    void wrapperFunctionsNeedAJsonObject_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << "<html>";
        // A bare string is valid JSON, yet every wrapper still refuses it.
        QTest::newRow("string literal") << "\"connection_to_api_server_failed\"";
        QTest::newRow("list") << "[]";
        QTest::newRow("empty") << "";
    }
    void wrapperFunctionsNeedAJsonObject() {
        QFETCH(QString, text);
        QVERIFY(!userModelFromJson(text));
        QVERIFY(!serverModelFromJson(text));
        QVERIFY(!registerModelFromJson(text));
        QVERIFY(!settingsModelFromJson(text));
        QVERIFY(!response1ModelFromJson(text));
        QVERIFY(!productModelFromJson(text));
    }

    // A full sign-in answer: the nested user, token and phrase are read, and login_mode "guest"
    // makes isGuest() true.
    void readsASignInAnswer() {
        const auto answer = registerModelFromJson(
            "{\"status\":\"success\",\"message\":\"ok\",\"data\":{\"user\":{\"id\":4,\"login_mode\":\"guest\",\"has_"
            "2fa\":true}, \"access_token\":\"t\",\"token_type\":\"Bearer\",\"recovery_phrase\":\"abcdefghijkl\"}}");
        QVERIFY(answer);
        QCOMPARE(answer->data->accessToken, QStringLiteral("t"));
        QCOMPARE(answer->data->recoveryPhrase, QStringLiteral("abcdefghijkl"));
        QVERIFY(answer->data->user->isGuest());
        QCOMPARE(answer->data->user->has2fa, std::optional(true));
    }
};

// The GUI-less main sets up only a core application, since these tests use no windows or images.
QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
