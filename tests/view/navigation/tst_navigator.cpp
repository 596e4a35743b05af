// The page stack: replace-all, dialog results handed to coroutines, close hooks of full-window routes,
// transitions and the stacking of dialogs and pages.
#include "coro_test.h"
#include "manual_clock.h"
#include "view/transition/animation_policy.h"
#include "view/transition/fade_screen_transition.h"
#include "view/transition/rtl_screen_transition.h"
#include "view/navigation/navigator.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/message_dialog.h"
#include "view/widgets/modal_dialog.h"

#include <QPointer>
#include <QTest>

namespace {

// Creates an unparented widget whose object name lets names() identify it in assertions.
QWidget* page(const QString& name) {
    auto* widget = new QWidget;
    widget->setObjectName(name);
    return widget;
}

// Turns pages into their object names, so stack order can be checked against a QStringList in one
// comparison.
QStringList names(const QList<QWidget*>& widgets) {
    QStringList result;
    for (QWidget* widget : widgets)
        result.append(widget->objectName());
    return result;
}

} // namespace

class NavigatorTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function: animations off makes transitions finish at once, and a fresh
    // 1000×720 window with a navigator filling it keeps each test independent.
    void init() {
        Animations::setEnabled(false);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 720);
        m_navigator = new Navigator(m_window.get());
        m_navigator->resize(m_window->size());
        m_window->show();
    }
    // The navigator is a Qt child of the window, so resetting the window destroys both, along with
    // any pages and dialogs left over.
    void cleanup() { m_window.reset(); }

    void replaceAllLeavesOnlyTheNewPage() {
        // QPointer turns null when the widget is destroyed, which is how the test proves the
        // replaced page was deleted.
        QPointer<QWidget> first = page("first");
        m_navigator->push(first);
        m_navigator->push(page("second"));
        // The dialog is left open, so replaceAll must also close it and resume the waiting task.
        auto pending = startTask(m_navigator->showDialog(new ModalDialog));
        m_navigator->replaceAll(page("home"));
        ManualClock::settle();

        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(names(m_navigator->pages()), QStringList{"home"});
        QVERIFY(m_navigator->top()->isVisible());
        QVERIFY(pending.done()); // the dialog that was open was closed without a result
        QVERIFY(!pending.value()->isValid());
        // The deletion is deferred, so DeferredDelete events must be delivered before the pointer
        // can read as null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
    }

    void pushReplacePop() {
        m_navigator->push(page("a"));
        QVERIFY(!m_navigator->pop()); // the last page stays
        m_navigator->push(page("b"));
        m_navigator->replace(page("c"));
        QCOMPARE(names(m_navigator->pages()), (QStringList{"a", "c"}));
        // The covered page stays in the stack but is hidden; only the top page is visible.
        QVERIFY(!m_navigator->pages()[0]->isVisible());
        QVERIFY(m_navigator->pop());
        QCOMPARE(names(m_navigator->pages()), QStringList{"a"});
        QVERIFY(m_navigator->pages()[0]->isVisible());
    }

    // Each row names one way the dialog can close; only the button carries a value, and every
    // other way resumes the coroutine with an invalid QVariant.
    void dialogResultReachesTheAwaitingCoroutine_data() {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("button") << "button" << QVariant(QStringLiteral("yes"));
        QTest::newRow("escape") << "escape" << QVariant();
        QTest::newRow("click beside") << "beside" << QVariant();
        QTest::newRow("pop") << "pop" << QVariant();
        QTest::newRow("navigator gone") << "navigator" << QVariant();
    }
    void dialogResultReachesTheAwaitingCoroutine() {
        QFETCH(QString, closing);
        QFETCH(QVariant, expected);
        m_navigator->push(page("home"));
        auto* dialog = new MessageDialog(QStringLiteral("Sign out"), QStringLiteral("Are you sure?"));
        dialog->addButton(QStringLiteral("No"), QStringLiteral("no"));
        dialog->addButton(QStringLiteral("Yes"), QStringLiteral("yes"), true);
        auto answer = startTask(m_navigator->showDialog(dialog));
        QVERIFY(!answer.done());
        QVERIFY(dialog->isVisible());
        QCOMPARE(m_navigator->dialogs().size(), 1);

        if (closing == "button") {
            // The lookup relies on each button being named dialogButton_ followed by its value.
            auto* yes = dialog->findChild<QWidget*>(QStringLiteral("dialogButton_yes"));
            QTest::mouseClick(yes, Qt::LeftButton);
        } else if (closing == "escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (closing == "beside") {
            // A click at (5, 5) on the dialog's parent is meant to land beside the dialog.
            QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        } else if (closing == "pop") {
            QVERIFY(m_navigator->pop());
        } else {
            // Destroys the window, the navigator and the dialog while the coroutine still waits.
            m_window.reset();
        }
        ManualClock::settle(); // coroutines waiting on a signal resume from the event loop
        QVERIFY(answer.done());
        QCOMPARE(*answer.value(), expected);
        // Once the window is gone m_navigator points to a destroyed object, so the depth check
        // runs only while the window exists; depth 1 shows that closing the dialog left the home
        // page alone.
        if (m_window)
            QCOMPARE(m_navigator->depth(), 1);
    }

    void dialogServiceAnswersInAdvance() {
        DialogService service;
        // An answer queued in advance resolves the next show at once, so the task is done without
        // running the event loop.
        service.queueAnswer(true);
        auto* dialog = new MessageDialog(QStringLiteral("Consent"), QString());
        dialog->setObjectName(QStringLiteral("consentDialog"));
        auto answer = startTask(service.show(dialog));
        QVERIFY(answer.done());
        QCOMPARE(*answer.value(), QVariant(true));
        QCOMPARE(service.opened(), QStringList{"consentDialog"});
        QCOMPARE(m_navigator->depth(), 0); // nothing was shown
    }

    void closingADialogRouteByAnyMeansRunsItsHook_data() {
        QTest::addColumn<QString>("means");
        // One row for each way a dialog route can leave the stack; each way must run the close
        // hook exactly once.
        for (const char* means : {"pop", "replace", "replaceAll", "remove", "pageDeletesItself", "navigatorGone"})
            QTest::newRow(means) << QString::fromLatin1(means);
    }
    void closingADialogRouteByAnyMeansRunsItsHook() {
        QFETCH(QString, means);
        m_navigator->push(page("home"));
        QWidget* lock = page("lock");
        int closed = 0;
        m_navigator->pushDialogRoute(lock, [&closed] { ++closed; });
        QCOMPARE(closed, 0);
        QVERIFY(lock->isVisible());
        QVERIFY(!m_navigator->pages()[0]->isVisible()); // covered

        if (means == "pop")
            m_navigator->pop();
        else if (means == "replace")
            m_navigator->replace(page("other"));
        else if (means == "replaceAll")
            m_navigator->replaceAll(page("other"));
        else if (means == "remove")
            QVERIFY(m_navigator->remove(lock));
        else if (means == "pageDeletesItself")
            delete lock;
        else
            m_window.reset();
        QCOMPARE(closed, 1);
        // A later pop must not run the hook a second time; this is skipped when the window, and
        // with it the navigator, no longer exists.
        if (m_window) {
            m_navigator->pop();
            QCOMPARE(closed, 1); // once only
        }
    }

    void awaitedDialogRouteCompletesWhenClosed() {
        m_navigator->push(page("home"));
        QWidget* lock = page("lock");
        // Unlike pushDialogRoute, this form returns a task that finishes only when the route
        // leaves the stack.
        auto closing = startTask(m_navigator->pushDialogRouteAndWait(lock));
        QVERIFY(!closing.done());
        // Covering the route with another page does not count as closing it.
        m_navigator->push(page("above"));
        QVERIFY(!closing.done());
        m_navigator->remove(lock);
        ManualClock::settle();
        QVERIFY(closing.done());
    }

    void laterPagesCoverOpenDialogs() {
        m_navigator->push(page("home"));
        auto* dialog = new ModalDialog;
        auto answer = startTask(m_navigator->showDialog(dialog));
        QVERIFY(m_navigator->pages()[0]->isVisible()); // a dialog leaves the page beneath in view
        QWidget* lock = page("lock");
        m_navigator->pushDialogRoute(lock, {});
        // A full-window route pushed later hides the open dialog; removing the route shows the
        // dialog again, still waiting for its answer.
        QVERIFY(!dialog->isVisible());
        QCOMPARE(m_navigator->top(), lock);
        m_navigator->remove(lock);
        QVERIFY(dialog->isVisible());
        QVERIFY(!answer.done());
        // done(1) resumes the coroutine with 1 as its QVariant result.
        dialog->done(1);
        ManualClock::settle();
        QCOMPARE(*answer.value(), QVariant(1));
    }

    void transitionsPushOrReplace() {
        m_navigator->push(page("splash"));
        // A default fade replaces the current page, so splash is gone; FadeScreenTransition(false)
        // and the right-to-left slide push instead, which leaves three pages.
        m_navigator->open(page("login"), FadeScreenTransition());
        QCOMPARE(names(m_navigator->pages()), QStringList{"login"});
        m_navigator->open(page("help"), FadeScreenTransition(false));
        m_navigator->open(page("details"), RtLScreenTransition());
        QCOMPARE(names(m_navigator->pages()), (QStringList{"login", "help", "details"}));
    }

    void replacedPageStaysBeneathUntilTheFadeEnds() {
        // With animations on, the replaced page is removed only after the fade ends, so depth is 2
        // at first and drops to 1 within the 2-second wait.
        Animations::setEnabled(true);
        m_navigator->push(page("splash"));
        QWidget* splash = m_navigator->pages()[0];
        m_navigator->open(page("login"), FadeScreenTransition());
        QVERIFY(splash->isVisible());
        QCOMPARE(m_navigator->depth(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->depth(), 1, 2000);
        QCOMPARE(names(m_navigator->pages()), QStringList{"login"});
        Animations::setEnabled(false);
    }

private:
    std::unique_ptr<QWidget> m_window;
    // A Qt child of m_window, created again in each init.
    Navigator* m_navigator = nullptr;
};

QTEST_MAIN(NavigatorTest)
#include "tst_navigator.moc"
