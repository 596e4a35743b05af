// Addresses built on the service's root: icon paths and the two legal pages with their stored overrides.
#include "build_settings.h"
#include "storage/pref_keys.h"
#include "view/ui_world.h"
#include "controller/backend_links.h"

#include <QTest>

class BackendLinksTest : public QObject {
    Q_OBJECT

private slots:
    // A relative path is joined to the root. A leading slash is dropped so the separator is not
    // doubled. Absolute http and https addresses pass through unchanged. An empty path stays empty
    // rather than turning into the bare root.
    void buildIconUrl_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative") << "flags/de.png"
                                  << "https://vpn.example/flags/de.png";
        QTest::newRow("leading slash") << "/flags/de.png"
                                       << "https://vpn.example/flags/de.png";
        QTest::newRow("https unchanged") << "https://cdn.example/de.png"
                                         << "https://cdn.example/de.png";
        QTest::newRow("http unchanged") << "http://cdn.example/de.png"
                                        << "http://cdn.example/de.png";
        QTest::newRow("empty") << ""
                               << "";
    }
    void buildIconUrl() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(BackendLinks::buildIconUrl(path, QStringLiteral("https://vpn.example/")), expected);
    }

    // With no root given, BuildSettings::apiBaseUrl is used. For the path "/a.png" the result is
    // that root followed by "a.png": the slash is dropped and nothing is inserted between them.
    void buildIconUrlUsesTheBuiltInRoot() {
        const QString root = QString::fromUtf8(BuildSettings::apiBaseUrl);
        QCOMPARE(BackendLinks::buildIconUrl(QStringLiteral("/a.png")), root + QStringLiteral("a.png"));
    }

    // A stored override wins only when it is text that is still non-empty after trimming. Absent
    // keys, blank text and non-text values all fall back to the built-in pages under the root.
    void legalAddresses_data() {
        QTest::addColumn<QJsonValue>("terms");
        QTest::addColumn<QJsonValue>("privacy");
        QTest::addColumn<QString>("expectedTerms");
        QTest::addColumn<QString>("expectedPrivacy");
        const QString root = QString::fromUtf8(BuildSettings::apiBaseUrl);
        const QString builtInTerms = root + "page/terms-and-conditions";
        const QString builtInPrivacy = root + "page/privacy-policy";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonValue::Undefined)
                                << builtInTerms << builtInPrivacy;
        // Surrounding spaces and a trailing line break are trimmed off before the override is
        // used.
        QTest::newRow("stored, trimmed") << QJsonValue(" https://legal.example/terms ")
                                         << QJsonValue("https://legal.example/privacy\n")
                                         << "https://legal.example/terms"
                                         << "https://legal.example/privacy";
        QTest::newRow("spaces only") << QJsonValue("   ") << QJsonValue("") << builtInTerms << builtInPrivacy;
        // A boolean or number is not converted to text. It is ignored, and the built-in page is
        // used.
        QTest::newRow("not a text") << QJsonValue(true) << QJsonValue(7) << builtInTerms << builtInPrivacy;
    }
    void legalAddresses() {
        QFETCH(QJsonValue, terms);
        QFETCH(QJsonValue, privacy);
        QFETCH(QString, expectedTerms);
        QFETCH(QString, expectedPrivacy);
        UiWorld world;
        // An undefined column means the key is never written, so the absent row exercises the
        // fallback on a missing key.
        if (!terms.isUndefined())
            world.preferences().write(PrefKey::termsCondition, terms);
        if (!privacy.isUndefined())
            world.preferences().write(PrefKey::privacyPolicy, privacy);
        QCOMPARE(BackendLinks::legalTermsUrl(world.preferences()), expectedTerms);
        QCOMPARE(BackendLinks::legalPrivacyUrl(world.preferences()), expectedPrivacy);
        // Without a handle, the client's own store is read.
        QCOMPARE(BackendLinks::legalTermsUrl(), expectedTerms);
        QCOMPARE(BackendLinks::legalPrivacyUrl(), expectedPrivacy);
    }

    void notificationReadUrl() {
        // The read path is relative to the API, with the id placed between the segments. It has no
        // root in front of it.
        QCOMPARE(BackendLinks::notificationReadUrl(42), QStringLiteral("api/notifications/42/read"));
    }
};

QTEST_MAIN(BackendLinksTest)
#include "tst_backend_links.moc"
