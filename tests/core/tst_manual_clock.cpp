/*
 * Tests ManualClock, whose time moves only when advance is called: sleeps inside coroutines and
 * timers fire in due order, stopped timers and timers whose context object is gone never fire, and
 * a clock being destroyed resumes coroutines still sleeping on it without firing its periodic
 * timers again.
 */
#include "coro_test.h"
#include "manual_clock.h"

#include <QTest>

#include <optional>

class TestManualClock : public QObject {
    Q_OBJECT
private slots:
    void drivesSleepsAndTimersInOrder() {
        ManualClock clock;
        QStringList events;
        QObject context;
        auto chain = [&]() -> QCoro::Task<> {
            co_await clock.sleep(Millis(1000));
            events << QStringLiteral("sleep 1s");
            co_await clock.sleep(Millis(2000));
            events << QStringLiteral("sleep 3s");
        };
        const qint64 startEpoch = clock.epochMs();
        // The chain starts before the timers are set up, which is why "sleep 1s" comes before
        // "tick 1" at 1000 ms.
        auto probe = startTask(chain());
        clock.singleShot(Millis(1500), &context, [&] { events << QStringLiteral("single 1.5s"); });
        int ticks = 0;
        clock.startPeriodic(Millis(1000), &context, [&] { events << QStringLiteral("tick %1").arg(++ticks); });

        // 999 ms is one short of the first due time, so nothing may fire yet; the next 2001 ms
        // bring the clock to exactly 3000 ms.
        clock.advance(Millis(999));
        QVERIFY(events.isEmpty());
        clock.advance(Millis(2001));
        QVERIFY(probe.done());
        // At equal due times, the timer started first fires first.
        QCOMPARE(events, QStringList({"sleep 1s", "tick 1", "single 1.5s", "tick 2", "sleep 3s", "tick 3"}));
        // Wall and elapsed time both moved by exactly what was advanced.
        QCOMPARE(clock.epochMs() - startEpoch, 3000);
        QCOMPARE(clock.elapsedMs(), 3000);
    }

    void stoppedAndDestroyedTimersNeverFire() {
        ManualClock clock;
        int fired = 0;
        {
            // The context is destroyed at the end of this block, before the single shot is due, so
            // it must never fire.
            QObject context;
            clock.singleShot(Millis(100), &context, [&] { ++fired; });
        }
        auto timer = clock.createTimer();
        QObject::connect(timer.get(), &ClockTimer::timeout, [&] { ++fired; });
        timer->setSingleShot(true);
        timer->start(Millis(50));
        timer->stop();
        clock.advance(Millis(1000));
        QCOMPARE(fired, 0);
        // Zero active timers shows both were dropped, not just kept silent.
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void theEndingClockRunsOutWhatStillWaitsOnIt() {
        bool resumed = false;
        int ticks = 0;
        QObject context;
        // The probe is declared outside the clock's block so its state can be read after the clock
        // is gone.
        std::optional<TaskProbe<void>> probe;
        {
            ManualClock clock;
            auto sleeper = [&]() -> QCoro::Task<> {
                co_await clock.sleep(Millis(60000));
                resumed = true;
            };
            probe.emplace(sleeper());
            clock.startPeriodic(Millis(1000), &context, [&] { ++ticks; });
            // After one second the tick fired once while the 60 s sleep is still parked.
            clock.advance(Millis(1000));
            QVERIFY(!probe->done());
            QCOMPARE(ticks, 1);
        }
        // The parked sleep ended (its frame is freed, not left suspended); the periodic timer did not fire again.
        QVERIFY(resumed);
        QVERIFY(probe->done());
        QCOMPARE(ticks, 1);
    }
};

QTEST_GUILESS_MAIN(TestManualClock)
#include "tst_manual_clock.moc"
