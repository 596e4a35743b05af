// The filled button and the page body: a busy button ignores clicks and shows only its spinner; the compact
// height limit.
#include "view/transition/animation_policy.h"
#include "view/widgets/filled_button.h"
#include "view/widgets/scrollable_page_body.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

class SharedWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every case, so animations stay off for the whole run.
    void initTestCase() { Animations::setEnabled(false); }

    void busyButtonIgnoresClicks_data() {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("runs");
        QTest::newRow("idle") << false << 3;
        QTest::newRow("busy") << true << 0;
    }
    // Three attempts are made: a mouse click, Space on the focused button, and a second click. An
    // idle button runs the action and emits clicked for each; a busy one does neither.
    void busyButtonIgnoresClicks() {
        QFETCH(bool, busy);
        QFETCH(int, runs);
        int actions = 0;
        FilledButton button(QStringLiteral("Connect"), QColor(0x38, 0xC6, 0xBE), [&actions] { ++actions; });
        button.resize(200, 48);
        button.show();
        button.setBusy(busy);
        int clickedSignals = 0;
        connect(&button, &QAbstractButton::clicked, this, [&clickedSignals] { ++clickedSignals; });
        QTest::mouseClick(&button, Qt::LeftButton);
        button.setFocus();
        QTest::keyClick(&button, Qt::Key_Space);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(actions, runs);
        QCOMPARE(clickedSignals, runs);
    }

    void busyButtonShowsOnlyTheSpinner() {
        // Black fill, white label and red spinner are distinct exact colours, so counting pixels
        // shows which parts are drawn. The wide "W" text makes sure many label pixels exist.
        FilledButton button(QStringLiteral("WWWWWWWW"), Qt::black, {});
        button.setLabelColor(Qt::white);
        button.setSpinnerColor(Qt::red);
        button.resize(240, 48);
        // Only exact matches count; anti-aliased edge pixels are mixed colours and are ignored.
        auto count = [&button](QRgb wanted) {
            const QImage image = button.grab().toImage();
            int found = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    found += image.pixel(x, y) == wanted ? 1 : 0;
            }
            return found;
        };
        QVERIFY(count(qRgb(255, 255, 255)) > 0);
        QCOMPARE(count(qRgb(255, 0, 0)), 0);
        button.setBusy(true);
        QCOMPARE(count(qRgb(255, 255, 255)), 0);
        QVERIFY(count(qRgb(255, 0, 0)) > 0);
    }

    // The boundary is strict: 699 is compact and 700 is not.
    void compactHeightBelow700_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("compact");
        QTest::newRow("699") << 699 << true;
        QTest::newRow("700") << 700 << false;
        QTest::newRow("720") << 720 << false;
    }
    void compactHeightBelow700() {
        QFETCH(int, height);
        QFETCH(bool, compact);
        QWidget window;
        auto* inner = new QLabel(QStringLiteral("content"));
        // The body is a child of the window and the label is inside the body; both report the
        // height of the window they live in, which is never shown here.
        auto* body = new ScrollablePageBody(inner, 420, QMargins(24, 24, 24, 24), &window);
        window.resize(1000, height);
        QCOMPARE(ScrollablePageBody::isCompactHeight(inner), compact);
        QCOMPARE(ScrollablePageBody::isCompactHeight(body), compact);
    }

    void shortContentIsCentredAndLimitedInWidth() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new QLabel(QStringLiteral("Sign in"));
        content->setMinimumHeight(100);
        layout->addWidget(new ScrollablePageBody(content, 420, QMargins(24, 24, 24, 24)));
        window.resize(1000, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The content's rectangle in window coordinates: width equal to the 420 limit, centred on
        // x 500 in the 1000-wide window. With 720 height and 100 content, centring puts the top
        // near 310.
        const QRect placed(content->mapTo(&window, QPoint(0, 0)), content->size());
        QCOMPARE(placed.width(), 420);
        QVERIFY(qAbs(placed.center().x() - 500) <= 1);
        QVERIFY(placed.top() > 200); // vertically centred rather than at the top
    }
};

QTEST_MAIN(SharedWidgetsTest)
#include "tst_shared_widgets.moc"
