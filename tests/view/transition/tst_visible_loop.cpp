// A looping animation turns only while it can be seen: hidden, minimised, covered by a page or a dialog, not
// wanted, or with animations off, it stands still; uncovered again, it turns again.
#include "coro_test.h"
#include "view/transition/animation_policy.h"
#include "view/transition/visible_loop.h"
#include "view/navigation/navigator.h"
#include "view/widgets/modal_dialog.h"

#include <QTest>

#include <memory>

using namespace std::chrono_literals;

class VisibleLoopTest : public QObject {
    Q_OBJECT

    struct Window {
        // window is declared first, so it already exists when the members after it are
        // initialised, and it is destroyed last.
        QWidget window;
        Navigator* navigator = new Navigator(&window);
        QWidget* page = new QWidget;
        QWidget* spinner = new QWidget(page);
        // The loop watches spinner, which sits inside page, so hiding the spinner or the window,
        // or covering the page, all reach it.
        VisibleLoop* loop = new VisibleLoop(spinner, 1000ms);

        Window() {
            window.resize(400, 300);
            // The navigator is a child with no layout, so it is given the window's size directly.
            navigator->resize(window.size());
            navigator->replaceAll(page);
            window.show();
        }
    };

private slots:
    // Each test starts with animations on, because a loop cannot run without them, and leaves them
    // off for whatever runs next.
    void init() { Animations::setEnabled(true); }
    void cleanup() { Animations::setEnabled(false); }

    void turnsOnlyWhileSeen() {
        Window w;
        QVERIFY(w.loop->isRunning());

        w.spinner->hide();
        QVERIFY(!w.loop->isRunning());
        w.spinner->show();
        QVERIFY(w.loop->isRunning());

        // Minimising counts as unseen even though the widget itself is still shown.
        w.window.showMinimized();
        QVERIFY(!w.loop->isRunning());
        w.window.showNormal();
        QVERIFY(w.loop->isRunning());

        w.window.hide();
        QVERIFY(!w.loop->isRunning());
        w.window.show();
        QVERIFY(w.loop->isRunning());

        w.loop->setWanted(false);
        QVERIFY(!w.loop->isRunning());
        w.loop->setWanted(true);
        QVERIFY(w.loop->isRunning());
    }

    void standsStillUnderADialogOrAnotherPage() {
        Window w;
        auto* dialog = new ModalDialog;
        // The dialog covers the page, so the page's loop stops while the dialog's task is pending.
        TaskProbe<QVariant> answer = startTask(w.navigator->showDialog(dialog));
        QVERIFY(!w.loop->isRunning());
        dialog->done(true);
        // QTRY_VERIFY spins the event loop until the task ends; only after that is the loop
        // expected to turn again.
        QTRY_VERIFY(answer.done());
        QVERIFY(w.loop->isRunning());

        auto* over = new QWidget;
        w.navigator->push(over);
        // A pushed page covers the spinner's page just as a dialog does.
        QVERIFY(!w.loop->isRunning());
        w.navigator->pop();
        QVERIFY(w.loop->isRunning());
    }

    void aLoopInsideTheDialogOnTopTurns() {
        Window w;
        auto* dialog = new ModalDialog;
        auto* busy = new QWidget(dialog);
        // This loop's widget is inside the topmost dialog, so it counts as seen while the page's
        // loop beneath stays stopped.
        auto* loop = new VisibleLoop(busy, 900ms);
        TaskProbe<QVariant> answer = startTask(w.navigator->showDialog(dialog));
        QVERIFY(loop->isRunning());
        QVERIFY(!w.loop->isRunning());
        dialog->done(false);
        QTRY_VERIFY(answer.done());
    }

    void standsStillWithAnimationsOff() {
        // Animations are switched off before the window is built, so the loop never starts and its
        // angle stays at 0.
        Animations::setEnabled(false);
        Window w;
        QVERIFY(!w.loop->isRunning());
        QCOMPARE(w.loop->angle(), 0);
    }
};

QTEST_MAIN(VisibleLoopTest)
#include "tst_visible_loop.moc"
