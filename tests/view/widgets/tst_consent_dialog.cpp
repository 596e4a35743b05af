// The data-collection consent dialog: its buttons, what it stores, and when it is not shown at all.
#include "coro_test.h"
#include "fake_platform.h"
#include "view/shell_world.h"

#include "build_settings.h"
#include "platform/url_launcher.h"
#include "view/screens/products/web_view_screen.h"
#include "view/widgets/consent_dialog.h"
#include "view/widgets/consent_dialog_prompt.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/modal_dialog.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/filled_button.h"

#include <QCheckBox>
#include <QToolButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {
ConsentDialog* shownConsentDialog(Navigator* navigator) {
    const QList<ModalDialog*> dialogs = navigator->dialogs();
    // Takes the last dialog in the navigator's list; qobject_cast gives null when that dialog is
    // of another type, and the function also returns null when the list is empty.
    return dialogs.isEmpty() ? nullptr : qobject_cast<ConsentDialog*>(dialogs.last());
}
} // namespace

class TestConsentDialog : public QObject {
    Q_OBJECT
private slots:
    void agreeIsEnabledOnlyWhileTheBoxIsTicked() {
        ShellWorld world;
        RecordingUrlLauncher links;
        ConsentDialog dialog(world.preferences(), links);
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("consentCheckbox"));
        // The buttons are looked up as FilledButton; a child of another type makes findChild
        // return null and fails the next check.
        auto* agree = dialog.findChild<FilledButton*>(QStringLiteral("consentAgree"));
        auto* decline = dialog.findChild<FilledButton*>(QStringLiteral("consentDecline"));
        QVERIFY(box && agree && decline);
        QVERIFY(!box->isChecked());
        QVERIFY(!agree->isEnabled());
        QVERIFY(decline->isEnabled());
        // Ticking enables Agree and unticking disables it again, while Decline stays enabled
        // throughout.
        box->click();
        QVERIFY(agree->isEnabled());
        box->click();
        QVERIFY(!agree->isEnabled());
        QVERIFY(decline->isEnabled());
    }

    void declineAnswersFalseAndStoresNothing() {
        ShellWorld world;
        world.show();
        // The prompt's task is started before its dialog is looked up, because the prompt is what
        // opens the dialog.
        TaskProbe<bool> answer = startTask(ConsentDialogPrompt::ensureConsentForClient());
        ConsentDialog* dialog = shownConsentDialog(world.navigator);
        QVERIFY(dialog);
        QVERIFY(!dialog->isDismissible());
        // The key goes straight to the dialog; since the dialog is not dismissible, the prompt
        // must stay pending.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!answer.done());
        dialog->findChild<QCheckBox*>(QStringLiteral("consentCheckbox"))->click();
        dialog->findChild<FilledButton*>(QStringLiteral("consentDecline"))->click();
        QTRY_VERIFY(answer.done());
        QCOMPARE(answer.value(), std::optional<bool>(false));
        // Declining writes nothing, so the key is absent rather than stored as false.
        QVERIFY(!world.preferences().contains(PrefKey::vpnDataConsentGiven));
    }

    void agreeStoresTrueAndIsNotAskedAgain() {
        ShellWorld world;
        world.show();
        TaskProbe<bool> first = startTask(ConsentDialogPrompt::ensureConsentForClient());
        ConsentDialog* dialog = shownConsentDialog(world.navigator);
        QVERIFY(dialog);
        // Agree is still disabled here, because the box is unticked.
        dialog->findChild<FilledButton*>(QStringLiteral("consentAgree"))->click();
        QVERIFY(!first.done()); // unticked: the click does nothing
        dialog->findChild<QCheckBox*>(QStringLiteral("consentCheckbox"))->click();
        dialog->findChild<FilledButton*>(QStringLiteral("consentAgree"))->click();
        QTRY_VERIFY(first.done());
        QCOMPARE(first.value(), std::optional<bool>(true));
        QCOMPARE(world.preferences().boolValue(PrefKey::vpnDataConsentGiven), std::optional<bool>(true));

        // The service's count of opened dialogs is taken before the second call; staying the same
        // shows that the stored answer is reused without a dialog.
        const int shownBefore = static_cast<int>(DialogService::instance().opened().size());
        TaskProbe<bool> second = startTask(ConsentDialogPrompt::ensureConsentForClient());
        // The second task is done at once, with no event processing, because nothing has to be
        // shown.
        QVERIFY(second.done());
        QCOMPARE(second.value(), std::optional<bool>(true));
        QCOMPARE(DialogService::instance().opened().size(), shownBefore);
        QVERIFY(world.navigator->dialogs().isEmpty());
    }

    void theBodyScrollsOnlyWhenTheWindowIsTooShort_data() {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<bool>("scrolls");
        // At 720 the body fits without scrolling; at 400 it has to scroll.
        QTest::newRow("the window's own size") << 720 << false;
        QTest::newRow("a short window") << 400 << true;
    }
    void theBodyScrollsOnlyWhenTheWindowIsTooShort() {
        QFETCH(int, windowHeight);
        QFETCH(bool, scrolls);
        ShellWorld world;
        world.window.resize(1000, windowHeight);
        world.navigator->resize(world.window.size());
        world.show();
        TaskProbe<bool> answer = startTask(ConsentDialogPrompt::ensureConsentForClient());
        ConsentDialog* dialog = shownConsentDialog(world.navigator);
        QVERIFY(dialog);
        // Processing events lets the dialog lay out at the window's size before it is measured.
        QApplication::processEvents();
        auto* body = dialog->findChild<QScrollArea*>(QStringLiteral("consentBody"));
        // The body is held to 60 % of the window height in integer arithmetic: 720 gives 432 and
        // 400 gives 240.
        QVERIFY(body->height() <= windowHeight * 6 / 10);
        QCOMPARE(body->verticalScrollBar()->maximum() > 0, scrolls);
        if (!scrolls) { // the consent line is in view, not cut off below the scrolling edge
            auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("consentCheckbox"));
            // The box's rectangle, mapped into viewport coordinates, must lie wholly inside the
            // viewport.
            const QRect boxInBody(box->mapTo(body->viewport(), QPoint(0, 0)), box->size());
            QVERIFY(body->viewport()->rect().contains(boxInBody));
        }
        dialog->dismiss();
    }

    void legalLinksOpenInTheWebViewAndKeepTheDialog_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        // The "service" marker stands for the backend's own privacy page, which should open in the
        // web view; the file and script rows must open nothing.
        QTest::newRow("web address") << "service" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
    }
    void legalLinksOpenInTheWebViewAndKeepTheDialog() {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        ShellWorld world;
        // Only the "service" marker is replaced by the backend's URL; the other rows are stored
        // exactly as written.
        const QString privacy = stored == QLatin1StringView("service")
                                    ? world.backend.url(QStringLiteral("page/privacy-policy")).toString()
                                    : stored;
        // Spaces are added around the value so the dialog has to trim it before judging it.
        world.preferences().write(PrefKey::privacyPolicy, QStringLiteral("  ") + privacy + QStringLiteral(" "));
        world.show();
        RecordingUrlLauncher links;
        // The dialog is built on the heap and handed to showDialog, so it appears over the
        // navigator's pages.
        auto* dialog = new ConsentDialog(world.preferences(), links);
        auto answer = startTask(world.navigator->showDialog(dialog));
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("consentCheckbox"));
        box->click();
        // The depth before the link is the baseline, and a page that is shown adds exactly one.
        const int depth = world.navigator->depth();
        auto* legal = dialog->findChild<QLabel*>(QStringLiteral("consentLegalLinks"));
        QVERIFY(legal->text().contains(QStringLiteral("Privacy Policy")));

        emit legal->linkActivated(QStringLiteral("privacy"));

        // Nothing goes to the URL launcher in any row: the web address opens inside the client,
        // and the other rows open nothing at all.
        QVERIFY(links.opened.isEmpty());
        QCOMPARE(world.navigator->depth(), shown ? depth + 1 : depth);
        if (shown) {
            // qobject_cast gives null unless the top page is a WebViewScreen.
            auto* page = qobject_cast<WebViewScreen*>(world.navigator->top());
            QVERIFY(page);
            QCOMPARE(page->title(), QStringLiteral("Privacy Policy"));
            // Back pops the web page, which returns the depth to what it was with the dialog open.
            page->backButton()->click();
            QCOMPARE(world.navigator->depth(), depth);
        }
        // The dialog stays open with its box still ticked, whatever the link did.
        QVERIFY(!dialog->isDone());
        QVERIFY(box->isChecked());
        // Dismissing ends the pending task, and QTRY_VERIFY waits for that to happen.
        dialog->dismiss();
        QTRY_VERIFY(answer.done());
    }

    void legalLinksOtherThanWebAddressesAreNotHandedOn_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        const QString privacy = QStringLiteral("Privacy Policy URL not configured");
        const QString terms = QStringLiteral("Terms of Use URL not configured");
        // Each row stores an address that is not an http one under a single key and names the
        // message expected for that link; the "no scheme" row starts with //.
        QTest::newRow("program file") << "privacy"
                                      << "file:///C:/Windows/System32/calc.exe" << privacy;
        QTest::newRow("network share") << "terms"
                                       << "file://attacker.example/share/run.exe" << terms;
        QTest::newRow("protocol handler") << "terms"
                                          << "ms-msdt:/id PCWDiagnostic" << terms;
        QTest::newRow("script") << "privacy"
                                << "javascript:alert(1)" << privacy;
        QTest::newRow("no scheme") << "privacy"
                                   << "//example.com/privacy" << privacy;
    }
    void legalLinksOtherThanWebAddressesAreNotHandedOn() {
        QFETCH(QString, which);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        ShellWorld world;
        // Only the key under test is written; for example, a "terms" row writes termsCondition and
        // leaves privacyPolicy unset.
        world.preferences().write(which == "privacy" ? PrefKey::privacyPolicy : PrefKey::termsCondition, stored);
        RecordingUrlLauncher links;
        ConsentDialog dialog(world.preferences(), links);
        // The dialog is shown on its own, without a navigator, and the snack bar is then looked up
        // on the dialog.
        dialog.show();

        // The link key in the row is emitted just as the label would emit it.
        emit dialog.findChild<QLabel*>(QStringLiteral("consentLegalLinks"))->linkActivated(which);

        // A refused link reaches the launcher with nothing; the user is told through the snack bar
        // instead.
        QVERIFY(links.opened.isEmpty());
        SnackBar* shown = SnackBar::current(&dialog);
        // A snack bar must be shown, with the Info title and the message for that link.
        QVERIFY(shown);
        QCOMPARE(shown->title(), QStringLiteral("Info"));
        QCOMPARE(shown->message(), message);
        // A refused link still leaves the dialog open.
        QVERIFY(!dialog.isDone());
    }
};

QTEST_MAIN(TestConsentDialog)
#include "tst_consent_dialog.moc"
