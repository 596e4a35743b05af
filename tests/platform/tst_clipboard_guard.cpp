// A secret put on the clipboard is taken off again after a minute, unless the user copied something else.

#include "manual_clock.h"
#include "platform/clipboard_guard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

// A ManualClock makes the minute pass at once, while the real system clipboard is read after each
// step.
class TestClipboardGuard : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the clipboard text expected at 59, 60 and 90 seconds after the first secret
    // was copied; an empty string means the clipboard was cleared.
    void secretLeavesAfterAMinute_data() {
        QTest::addColumn<QString>("copiedMeanwhile");
        QTest::addColumn<QString>("secondSecretAt30s");
        QTest::addColumn<QString>("at59s");
        QTest::addColumn<QString>("at60s");
        QTest::addColumn<QString>("at90s");
        QTest::newRow("untouched") << ""
                                   << ""
                                   << "phrase-1234"
                                   << ""
                                   << "";
        // Text the user copied at 30 s must stay, because the guard clears only its own secret.
        QTest::newRow("user copied something else") << "a shopping list"
                                                    << ""
                                                    << "a shopping list"
                                                    << "a shopping list"
                                                    << "a shopping list";
        // A second secret copied at 30 s starts a new minute: at 60 s it is only 30 s old and
        // stays, and by 90 s it is gone.
        QTest::newRow("second secret gets its own minute") << ""
                                                           << "JBSWY3DPEHPK3PXP"
                                                           << "JBSWY3DPEHPK3PXP"
                                                           << "JBSWY3DPEHPK3PXP"
                                                           << "";
    }
    void secretLeavesAfterAMinute() {
        QFETCH(QString, copiedMeanwhile);
        QFETCH(QString, secondSecretAt30s);
        QFETCH(QString, at59s);
        QFETCH(QString, at60s);
        QFETCH(QString, at90s);
        ManualClock clock;
        ClipboardGuard guard(clock);
        QClipboard* clipboard = QGuiApplication::clipboard();
        guard.copySecret(QStringLiteral("phrase-1234"));
        QCOMPARE(clipboard->text(), QStringLiteral("phrase-1234"));
        clock.advance(Millis(30000));
        if (!copiedMeanwhile.isEmpty())
            clipboard->setText(copiedMeanwhile);
        if (!secondSecretAt30s.isEmpty())
            guard.copySecret(secondSecretAt30s);
        // Clock totals: 30000 + 29000 = 59000 ms, then 60000 ms, then 90000 ms.
        clock.advance(Millis(29000));
        QCOMPARE(clipboard->text(), at59s);
        clock.advance(Millis(1000));
        QCOMPARE(clipboard->text(), at60s);
        clock.advance(Millis(30000));
        QCOMPARE(clipboard->text(), at90s);
        // Emptying the clipboard keeps a row's text from carrying into the next row.
        clipboard->clear();
    }
};

QTEST_MAIN(TestClipboardGuard)
#include "tst_clipboard_guard.moc"
