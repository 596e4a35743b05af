// How the account page reads a user record: name, guest look, e-mail line, photo address and details.
#include "view/screens/account/account_display.h"

#include <QJsonObject>
#include <QTest>

class TestAccountDisplay : public QObject {
    Q_OBJECT

private slots:
    // The rows trace the naming order: display_name wins over name; with neither, the shown name
    // falls back to Pro User or Guest User; a missing login_mode counts as a guest.
    void whoIsShown_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("guest");
        QTest::addColumn<QString>("nameDetail");
        QTest::newRow("display name first")
            << QJsonObject{{"display_name", "Ann"}, {"name", "Ann Lee"}, {"email", "a@x.com"}, {"login_mode", "email"}}
            << "Ann"
            << "a@x.com" << false << "Ann Lee";
        QTest::newRow("then the name") << QJsonObject{{"name", "Bo"}, {"login_mode", "email"}} << "Bo"
                                       << "Logged in" << false << "Bo";
        // An empty email counts as absent, so the line reads Logged in and the name detail reads
        // N/A.
        QTest::newRow("neither: pro user, details N/A")
            << QJsonObject{{"login_mode", "email"}, {"email", ""}} << "Pro User"
            << "Logged in" << false << "N/A";
        QTest::newRow("guest") << QJsonObject{{"login_mode", "guest"}} << "Guest User"
                               << "Logged in" << true << "N/A";
        // A guest who has a name still shows that name rather than Guest User.
        QTest::newRow("no login mode is a guest") << QJsonObject{{"name", "Cy"}} << "Cy"
                                                  << "Logged in" << true << "Cy";
    }
    void whoIsShown() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(bool, guest);
        QFETCH(QString, nameDetail);
        // A failed parse stops the test here, before any dereference.
        const std::optional<User> user = User::fromJson(record);
        QVERIFY(user);
        QCOMPARE(AccountDisplay::displayName(*user), name);
        QCOMPARE(AccountDisplay::emailLine(*user), email);
        QCOMPARE(AccountDisplay::isGuest(*user), guest);
        // detail takes the raw name field and gives N/A when the record has none.
        QCOMPARE(AccountDisplay::detail(user->name), nameDetail);
    }

    // A relative path is joined to the base with exactly one slash between them, with or without a
    // leading slash; an absolute address passes through unchanged; an empty or null image gives no
    // address.
    void photoAddress_data() {
        QTest::addColumn<QJsonValue>("profileImage");
        QTest::addColumn<QString>("address");
        QTest::newRow("path with a slash") << QJsonValue("/media/a.png") << "https://svc.example/media/a.png";
        QTest::newRow("path without") << QJsonValue("media/a.png") << "https://svc.example/media/a.png";
        QTest::newRow("full address unchanged") << QJsonValue("http://cdn.example/b.png") << "http://cdn.example/b.png";
        QTest::newRow("empty") << QJsonValue("") << "";
        QTest::newRow("none") << QJsonValue(QJsonValue::Null) << "";
    }
    void photoAddress() {
        QFETCH(QJsonValue, profileImage);
        QFETCH(QString, address);
        User user;
        user.profileImage = profileImage;
        // value_or(QUrl()) turns no address into an empty string, so the absent cases compare
        // against an empty string.
        QCOMPARE(AccountDisplay::photoAddress(user, QStringLiteral("https://svc.example/")).value_or(QUrl()).toString(),
                 address);
    }
};

QTEST_GUILESS_MAIN(TestAccountDisplay)
#include "tst_account_display.moc"
