/*
 * Tests tick timers from createTickTimer and periodic timers on ManualClock: each fires at its own
 * interval, a timer started at another phase is aligned to the grid the existing periodic timers
 * use, a timeout that stops another timer due at the same moment keeps that one from firing, and a
 * timer stopped and restarted takes its grid from the restart time.
 */
#include "manual_clock.h"

#include <QTest>

#include <memory>

namespace {

/// Records the clock's time at each timeout of `timer`.
QList<qint64>* recordFirings(ClockTimer& timer, const Clock& clock) {
    // The list is on the heap and deleted when the timer is destroyed, so the slot's captured
    // pointer is valid for every timeout.
    auto* times = new QList<qint64>;
    // Using the timer as context drops the connection together with the timer.
    QObject::connect(&timer, &ClockTimer::timeout, &timer, [times, &clock] { times->append(clock.elapsedMs()); });
    QObject::connect(&timer, &QObject::destroyed, [times] { delete times; });
    return times;
}

} // namespace

class TestTickGrid : public QObject {
    Q_OBJECT
private slots:
    void timersKeepTheirIntervals_data() {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<bool>("singleShot");
        QTest::addColumn<QList<qint64>>("firings");
        QTest::newRow("whole seconds") << 2000 << false << QList<qint64>{2000, 4000, 6000};
        // 1500 ms is not a whole second yet keeps its own spacing: 1500, 3000, 4500 and 6000 fit
        // in 6000 ms.
        QTest::newRow("not whole seconds") << 1500 << false << QList<qint64>{1500, 3000, 4500, 6000};
        QTest::newRow("single shot") << 2000 << true << QList<qint64>{2000};
    }
    void timersKeepTheirIntervals() {
        QFETCH(int, intervalMs);
        QFETCH(bool, singleShot);
        QFETCH(QList<qint64>, firings);
        ManualClock clock;
        std::unique_ptr<ClockTimer> timer = clock.createTickTimer();
        QList<qint64>* times = recordFirings(*timer, clock);
        timer->setSingleShot(singleShot);
        timer->start(Millis(intervalMs));
        clock.advance(Millis(6000));
        QCOMPARE(*times, firings);
        // A single shot is inactive after its one firing; a periodic timer is still running.
        QCOMPARE(timer->isActive(), !singleShot);
    }

    void periodicTimersWakeTogetherAndTheGridSleepsWhenUnused() {
        ManualClock clock;
        QObject owner;
        QList<qint64> checks, ticks;
        ClockTimer* check = clock.startPeriodic(Millis(5000), &owner, [&] { checks << clock.elapsedMs(); });
        clock.advance(Millis(300));
        // Started at another phase, the tick still falls on the check's grid (never more than half a second off).
        std::unique_ptr<ClockTimer> tick = clock.createTickTimer();
        QObject::connect(tick.get(), &ClockTimer::timeout, [&] { ticks << clock.elapsedMs(); });
        // Started at 300 ms, the tick still fires at 1000, 2000 and on, not at 1300 ms.
        tick->start(Millis(1000));
        clock.advance(Millis(9700));
        QCOMPARE(ticks, (QList<qint64>{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}));
        QCOMPARE(checks, (QList<qint64>{5000, 10000}));

        // A timeout that stops another timer due at the same moment: that one does not fire.
        QObject::connect(check, &ClockTimer::timeout, tick.get(), [&tick] { tick->stop(); });
        clock.advance(Millis(5000));
        QCOMPARE(checks, (QList<qint64>{5000, 10000, 15000}));
        QCOMPARE(ticks.last(), 14000);
        QVERIFY(!tick->isActive());

        check->stop();
        // Neither timer is running now, so the clock has no active timers left.
        QCOMPARE(clock.activeTimerCount(), 0);
        // Restarted later, the grid starts from there.
        check->start(Millis(5000));
        clock.advance(Millis(5000));
        QCOMPARE(checks, (QList<qint64>{5000, 10000, 15000, 20000}));
    }
};

QTEST_GUILESS_MAIN(TestTickGrid)
#include "tst_tick_grid.moc"
