// What the web view does with a link, the web page's title, and the address a product's button opens.
#include "view/screens/products/web_links.h"

#include <QTest>

// Registers the enum so it can be a QTest data column.
Q_DECLARE_METATYPE(WebLinkDecision::Action)

class TestWebLinks : public QObject {
    Q_OBJECT

private slots:
    // Follow keeps the link in the view, OpenOutside hands it to the system, Refuse drops it with
    // an empty target, and AskFirst waits for the user's answer; targets are compared fully
    // encoded.
    void linkDecision_data() {
        using A = WebLinkDecision::Action;
        QTest::addColumn<QString>("link");
        QTest::addColumn<A>("action");
        QTest::addColumn<QString>("target");
        QTest::newRow("web page") << "https://example.com/page" << A::Follow << "https://example.com/page";
        QTest::newRow("plain http") << "http://127.0.0.1:8765/page/faq" << A::Follow
                                    << "http://127.0.0.1:8765/page/faq";
        QTest::newRow("about:blank") << "about:blank" << A::Follow << "about:blank";
        QTest::newRow("phone") << "tel:+4930123456" << A::OpenOutside << "tel:+4930123456";
        QTest::newRow("mail") << "mailto:help@example.com" << A::OpenOutside << "mailto:help@example.com";
        QTest::newRow("app store scheme") << "market://details?id=app" << A::OpenOutside << "market://details?id=app";
        QTest::newRow("messaging scheme") << "whatsapp://send?text=hi" << A::OpenOutside << "whatsapp://send?text=hi";
        QTest::newRow("caller id scheme") << "truecaller://profile" << A::OpenOutside << "truecaller://profile";
        QTest::newRow("telegram share") << "https://example.com/s?share=telegram" << A::OpenOutside
                                        << "https://example.com/s?share=telegram";
        QTest::newRow("video site") << "https://www.youtube.com/watch?v=1" << A::OpenOutside
                                    << "https://www.youtube.com/watch?v=1";
        QTest::newRow("app store site") << "https://play.google.com/store/apps" << A::OpenOutside
                                        << "https://play.google.com/store/apps";
        // A host that only ends in the video site's name is not taken for that site and stays in
        // the view.
        QTest::newRow("look-alike domain stays") << "https://notyoutube.com/" << A::Follow << "https://notyoutube.com/";
        // A phone parameter holding only a plus is emptied, while one with digits keeps its plus.
        QTest::newRow("messaging API, bare plus")
            << "https://api.whatsapp.com/send?phone=+" << A::OpenOutside << "https://api.whatsapp.com/send?phone=";
        QTest::newRow("messaging API, number kept") << "https://api.whatsapp.com/send?phone=+4930" << A::OpenOutside
                                                    << "https://api.whatsapp.com/send?phone=+4930";
        // The space is percent-encoded in the target handed outside.
        QTest::newRow("address with spaces encoded") << "https://x.com/a b" << A::OpenOutside << "https://x.com/a%20b";
        // The file scheme is refused whatever its letter case, as the next row shows.
        QTest::newRow("file refused") << "file:///C:/Windows/System32/calc.exe" << A::Refuse << "";
        QTest::newRow("FILE refused") << "FILE:///etc/passwd" << A::Refuse << "";
        QTest::newRow("program handler asked")
            << "ms-msdt:/id PCWDiagnostic" << A::AskFirst << "ms-msdt:/id%20PCWDiagnostic";
        QTest::newRow("search handler asked") << "search-ms:query=x" << A::AskFirst << "search-ms:query=x";
        // A mailto inside the query does not make the link count as mail; the link's own scheme
        // decides.
        QTest::newRow("a mail marker does not get a handler through")
            << "ms-msdt:/id?x=mailto:a@b.c" << A::AskFirst << "ms-msdt:/id?x=mailto:a@b.c";
        QTest::newRow("no scheme") << "example.com/page" << A::Follow << "example.com/page";
    }
    // For AskFirst the decision also carries the link's scheme in lower case.
    void linkDecision() {
        QFETCH(QString, link);
        QFETCH(WebLinkDecision::Action, action);
        QFETCH(QString, target);
        const WebLinkDecision decision = decideWebLink(QUrl(link));
        QCOMPARE(decision.action, action);
        QCOMPARE(decision.target.toString(QUrl::FullyEncoded), target);
        if (action == WebLinkDecision::Action::AskFirst)
            QCOMPARE(decision.scheme, QUrl(link).scheme().toLower());
    }

    // Titles come from words in the address, matched ignoring letter case, so LOGIN gives Sign In;
    // an address with both support and privacy gets Privacy Policy, and anything unmatched gets
    // Web View.
    void pageTitle_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::newRow("sign-in") << "https://x.com/LOGIN"
                                 << "Sign In";
        QTest::newRow("sign-up") << "https://x.com/signup"
                                 << "Create Account";
        QTest::newRow("privacy") << "https://x.com/page/privacy-policy"
                                 << "Privacy Policy";
        QTest::newRow("support and privacy: the earlier row wins") << "https://support.x.com/privacy"
                                                                   << "Privacy Policy";
        QTest::newRow("terms") << "https://x.com/page/terms-and-conditions"
                               << "Terms and Conditions";
        QTest::newRow("conditions") << "https://x.com/conditions"
                                    << "Terms and Conditions";
        QTest::newRow("faq") << "https://x.com/faq"
                             << "Help & Support";
        QTest::newRow("help") << "https://help.x.com/"
                              << "Help & Support";
        QTest::newRow("anything else") << "https://x.com/page/shield"
                                       << "Web View";
    }
    void pageTitle() {
        QFETCH(QString, url);
        QFETCH(QString, title);
        QCOMPARE(titleFromUrl(url), title);
    }

    void productLink_data() {
        QTest::addColumn<QString>("ctaUrl");
        QTest::addColumn<QString>("opened");
        QTest::newRow("full address") << "https://example.com/a"
                                      << "https://example.com/a";
        QTest::newRow("http kept") << "http://example.com/a"
                                   << "http://example.com/a";
        QTest::newRow("no scheme") << "  example.com/buy "
                                   << "https://example.com/buy";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("not an address") << "https://exa mple.com/"
                                        << "";
    }
    void productLink() {
        QFETCH(QString, ctaUrl);
        QFETCH(QString, opened);
        QCOMPARE(productLinkAddress(ctaUrl).value_or(QUrl()).toString(), opened);
    }
};

QTEST_GUILESS_MAIN(TestWebLinks)
#include "tst_web_links.moc"
