// The web view for real: Qt WebEngine loads pages from the demo service offscreen, and the links a page
// follows by itself are judged before the view goes anywhere.
#include "demo_service_fixture.h"
#include "fake_platform.h"

#include "core/dependency_registry.h"
#include "view/screens/products/web_page_view.h"
#include "view/web/web_engine_loader.h"
#include "view/widgets/dialog_service.h"

#include <QSignalSpy>
#include <QTest>

class TestWebView : public QObject {
    Q_OBJECT

    /// A page that is one big link to `link`.
    static QUrl pageLinkingTo(const QString& link) {
        return QUrl(QStringLiteral("data:text/html,<title>Leaving</title><body style='margin:0'>"
                                   "<a href='%1' style='display:block;width:100vw;height:100vh'>go</a></body>")
                        .arg(link));
    }

    /// Clicks the middle of the page as a user would; pages cannot start other apps by themselves.
    static void clickPage(WebPageView& view) {
        QWidget* content = view.findChild<QWidget*>(QStringLiteral("webContent"));
        QVERIFY(content);
        QWidget* input = content->focusProxy() ? content->focusProxy() : content;
        const QPoint middle = input->rect().center();
        QTest::mouseMove(input, middle);
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, middle);
    }

private slots:
    void initTestCase() { QVERIFY(!WebEngineLoader::isLoaded()); }

    void loadsAPageFromTheServiceAndReadsItsTitle() {
        DemoServiceFixture backend;
        RecordingUrlLauncher launcher;
        WebPageView view(backend.url(QStringLiteral("page/privacy-policy")), launcher);
        QVERIFY2(view.hasEngine(), "the web engine plug-in did not load");
        QVERIFY(WebEngineLoader::isLoaded());
        view.resize(800, 600);
        view.show();

        QTRY_COMPARE_WITH_TIMEOUT(view.documentTitle(), QStringLiteral("Privacy policy"), 30000);
        QVERIFY(launcher.opened.isEmpty());
    }

    void linksThePageFollowsAreJudgedFirst_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QVariant>("answer"); // to the question, when one is asked
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("opened");
        QTest::newRow("phone: to the system, unasked")
            << "tel:+4930123456" << QVariant() << QStringList() << "tel:+4930123456";
        QTest::newRow("file: nowhere") << "file:///etc/passwd" << QVariant() << QStringList() << "";
        QTest::newRow("unknown scheme, declined")
            << "ms-msdt:/id" << QVariant(false) << QStringList{"openOtherAppDialog"} << "";
        QTest::newRow("unknown scheme, agreed")
            << "ms-msdt:/id" << QVariant(true) << QStringList{"openOtherAppDialog"} << "ms-msdt:/id";
    }
    void linksThePageFollowsAreJudgedFirst() {
        QFETCH(QString, link);
        QFETCH(QVariant, answer);
        QFETCH(QStringList, asked);
        QFETCH(QString, opened);
        DependencyRegistry registry;
        DependencyRegistry::setCurrent(&registry);
        if (answer.isValid())
            DialogService::instance().queueAnswer(answer);
        RecordingUrlLauncher launcher;
        WebPageView view(pageLinkingTo(link), launcher);
        QSignalSpy finished(&view, &WebPageView::loadFinished);
        view.resize(400, 300);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
        QCOMPARE(view.documentTitle(), QStringLiteral("Leaving"));

        clickPage(view);
        // The view stays on its page whatever happens to the link.
        if (!opened.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(launcher.opened.value(0).toString(), opened, 10000);
        else
            QTest::qWait(300);
        QCOMPARE(launcher.opened.size(), opened.isEmpty() ? 0 : 1);
        QCOMPARE(DialogService::instance().opened(), asked);
        QCOMPARE(view.documentTitle(), QStringLiteral("Leaving"));
        DependencyRegistry::setCurrent(nullptr);
    }
};

QTEST_MAIN(TestWebView)
#include "tst_web_view.moc"
