// Snack bars: one at a time (a new one replaces the shown one at once), 3 s on the clock, a swipe sends one
// away, and the card's place and width at the top of the window.
#include "view/ui_world.h"
#include "view/widgets/snack_bar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

namespace {

// Counts visible snack bars among the window's descendants; after a replacement exactly one may be
// visible.
int visibleBars(const QWidget* window) {
    int count = 0;
    for (const SnackBar* bar : window->findChildren<SnackBar*>())
        count += bar->isVisible() ? 1 : 0;
    return count;
}

// Sends press, move and release at the bar's centre, moving dx pixels horizontally, straight to
// the bar.
void drag(QWidget* bar, int dx) {
    const QPointF start(bar->width() / 2.0, bar->height() / 2.0);
    const QPointF end = start + QPointF(dx, 0);
    const QPointF globalStart = bar->mapToGlobal(start);
    const QPointF globalEnd = globalStart + QPointF(dx, 0);
    // Each event is made just before it is sent: events of one device share their points.
    QMouseEvent press(QEvent::MouseButtonPress, start, globalStart, Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &press);
    QMouseEvent move(QEvent::MouseMove, end, globalEnd, Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, globalEnd, Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(bar, &release);
}

} // namespace

class SnackBarTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh world with its clock and a shown 1000 by 720 window.
    void init() {
        m_world = std::make_unique<UiWorld>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 720);
        m_window->show();
    }
    void cleanup() {
        // The window goes first, so its snack bars are destroyed while the world still exists.
        m_window.reset();
        m_world.reset();
    }

    void secondReplacesFirstAtOnce() {
        SnackBar::showSnakeBar(m_window.get(), QStringLiteral("Error"), QStringLiteral("First"));
        m_world->clock->advance(Millis(1000));
        SnackBar::showSuccessSnakeBar(m_window.get(), QStringLiteral("Done"), QStringLiteral("Second"));
        SnackBar* shown = SnackBar::current(m_window.get());
        QVERIFY(shown);
        QCOMPARE(shown->message(), QStringLiteral("Second"));
        QCOMPARE(shown->kind(), SnackBar::Kind::success);
        QCOMPARE(visibleBars(m_window.get()), 1);
        // The second one has its own full 3 s.
        m_world->clock->advance(Millis(2500));
        QCOMPARE(SnackBar::current(m_window.get()), shown);
    }

    void goesAwayAfterThreeSeconds() {
        SnackBar::showErrorSnakeBar(m_window.get(), QStringLiteral("Error"), QStringLiteral("No connection"));
        // It is still there at 2999 ms and gone at exactly 3000 ms.
        m_world->clock->advance(Millis(2999));
        QVERIFY(SnackBar::current(m_window.get()));
        m_world->clock->advance(Millis(1));
        QVERIFY(!SnackBar::current(m_window.get()));
        QCOMPARE(visibleBars(m_window.get()), 0);
    }

    // 200 pixels either way dismisses the bar; 40 pixels is too short and the bar returns to where
    // it rested.
    void swipeSendsItAway_data() {
        QTest::addColumn<int>("dx");
        QTest::addColumn<bool>("gone");
        QTest::newRow("to the right") << 200 << true;
        QTest::newRow("to the left") << -200 << true;
        QTest::newRow("too short") << 40 << false;
    }
    void swipeSendsItAway() {
        QFETCH(int, dx);
        QFETCH(bool, gone);
        SnackBar* bar = SnackBar::show(m_window.get(), SnackBar::Kind::information, QStringLiteral("Copied"),
                                       QStringLiteral("The address is on the clipboard"));
        const QPoint resting = bar->pos();
        drag(bar, dx);
        QCOMPARE(SnackBar::current(m_window.get()) == nullptr, gone);
        if (!gone)
            QCOMPARE(bar->pos(), resting);
    }

    void cardSitsAtTheTopAtMost400Wide_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("wide window") << 1000 << 400;
        // Card width is capped at 400 and otherwise leaves 16 on each side. For example, a
        // 300-wide window gives 268 and x = (300 - 268) / 2 = 16; a 1000-wide window gives 400 and
        // x = 300.
        QTest::newRow("narrow window") << 300 << 268;
    }
    void cardSitsAtTheTopAtMost400Wide() {
        QFETCH(int, windowWidth);
        QFETCH(int, cardWidth);
        m_window->resize(windowWidth, 720);
        SnackBar* bar = SnackBar::show(m_window.get(), SnackBar::Kind::error, QStringLiteral("Error"),
                                       QStringLiteral("Something went wrong"));
        QCOMPARE(bar->width(), cardWidth);
        QCOMPARE(bar->y(), 16);
        QCOMPARE(bar->x(), (windowWidth - cardWidth) / 2);
        QVERIFY(bar->height() > 24);
    }

    // Information and success share one icon colour; error has another.
    void iconColourFollowsTheKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("information") << int(SnackBar::Kind::information) << QColor(0x38, 0xC6, 0xBE);
        QTest::newRow("success") << int(SnackBar::Kind::success) << QColor(0x38, 0xC6, 0xBE);
        QTest::newRow("error") << int(SnackBar::Kind::error) << QColor(0xF9, 0x68, 0x48);
    }
    void iconColourFollowsTheKind() {
        QFETCH(int, kind);
        QFETCH(QColor, colour);
        SnackBar* bar = SnackBar::show(m_window.get(), SnackBar::Kind(kind), QStringLiteral("T"), QString());
        // Looks for at least one fully opaque icon pixel of exactly the expected colour, since
        // edge pixels may be blended.
        const QImage icon = bar->findChild<QLabel*>(QStringLiteral("snackBarIcon"))->pixmap().toImage();
        bool found = false;
        for (int y = 0; y < icon.height() && !found; ++y) {
            for (int x = 0; x < icon.width() && !found; ++x)
                found = icon.pixelColor(x, y).alpha() == 255 && icon.pixelColor(x, y).rgb() == colour.rgb();
        }
        QVERIFY(found);
    }

private:
    std::unique_ptr<UiWorld> m_world;
    std::unique_ptr<QWidget> m_window;
};

QTEST_MAIN(SnackBarTest)
#include "tst_snack_bar.moc"
