// The data-collection consent dialog: its buttons, what it stores, and when it is not shown at all.
#include "coro_test.h"
#include "recording_url_launcher.h"
#include "shell_world.h"

#include "build_settings.h"
#include "platform/url_launcher.h"
#include "view/widgets/consent_dialog.h"
#include "view/widgets/consent_dialog_prompt.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/modal_dialog.h"
#include "view/widgets/plain_btn.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {
ConsentDialog* shownConsentDialog(Navigator* navigator) {
    const QList<ModalDialog*> dialogs = navigator->dialogs();
    // Only the topmost dialog is checked; qobject_cast gives null when that dialog is not a
    // ConsentDialog, and the function also returns null when there are no dialogs.
    return dialogs.isEmpty() ? nullptr : qobject_cast<ConsentDialog*>(dialogs.last());
}
} // namespace

class TestConsentDialog : public QObject {
    Q_OBJECT
private slots:
    void agreeIsEnabledOnlyWhileTheBoxIsTicked() {
        ShellWorld world;
        RecordingUrlLauncher links;
        // The dialog is built without being shown, because only the enabled states are checked;
        // its children are found by the object names it sets.
        ConsentDialog dialog(world.preferences(), links);
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("consentCheckbox"));
        auto* agree = dialog.findChild<PlainBtn*>(QStringLiteral("consentAgree"));
        auto* decline = dialog.findChild<PlainBtn*>(QStringLiteral("consentDecline"));
        // All three lookups must succeed before they are used, or the calls below would
        // dereference null.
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
        // The prompt opens its dialog through the navigator of the shown world, so the dialog can
        // be found as soon as the task starts.
        TaskProbe<bool> answer = startTask(ConsentDialogPrompt::ensureConsentForClient());
        ConsentDialog* dialog = shownConsentDialog(world.navigator);
        QVERIFY(dialog);
        QVERIFY(!dialog->isDismissible());
        // The dialog is not dismissible, so Escape must leave the task pending.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!answer.done());
        // The box is ticked first to show that Decline still answers false even with the box
        // ticked.
        dialog->findChild<QCheckBox*>(QStringLiteral("consentCheckbox"))->click();
        dialog->findChild<PlainBtn*>(QStringLiteral("consentDecline"))->click();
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
        // The box is still unticked here, so Agree is disabled.
        dialog->findChild<PlainBtn*>(QStringLiteral("consentAgree"))->click();
        QVERIFY(!first.done()); // unticked: the click does nothing
        dialog->findChild<QCheckBox*>(QStringLiteral("consentCheckbox"))->click();
        dialog->findChild<PlainBtn*>(QStringLiteral("consentAgree"))->click();
        QTRY_VERIFY(first.done());
        QCOMPARE(first.value(), std::optional<bool>(true));
        QCOMPARE(world.preferences().boolValue(PrefKey::vpnDataConsentGiven), std::optional<bool>(true));

        // The service's count of opened dialogs is taken before the second call; staying the same
        // shows that the stored true answers without a dialog.
        const int shownBefore = static_cast<int>(DialogService::instance().opened().size());
        TaskProbe<bool> second = startTask(ConsentDialogPrompt::ensureConsentForClient());
        // The second task is done at once with no QTRY wait, because nothing has to be shown.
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
        // Processing events lets the dialog lay out at the window's size before the body is
        // measured.
        QApplication::processEvents();
        auto* body = dialog->findChild<QScrollArea*>(QStringLiteral("consentBody"));
        // The body is held to 60 % of the window height in integer arithmetic: 720 gives 432 and
        // 400 gives 240.
        QVERIFY(body->height() <= windowHeight * 6 / 10);
        // A scroll bar maximum above 0 means the content is taller than the viewport.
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

    void legalLinksOpenTheStoredAddressesAndKeepTheDialog() {
        ShellWorld world;
        // The stored address has spaces on both sides and the expected URL has none, so the dialog
        // must trim the value before opening it.
        world.preferences().write(PrefKey::privacyPolicy, QStringLiteral("  https://example.com/privacy "));
        RecordingUrlLauncher links;
        ConsentDialog dialog(world.preferences(), links);
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("consentCheckbox"));
        box->click();
        auto* legal = dialog.findChild<QLabel*>(QStringLiteral("consentLegalLinks"));
        QVERIFY(legal->text().contains(QStringLiteral("Privacy Policy")));
        // linkActivated is emitted directly with the link keys, so no click on the label text is
        // needed.
        emit legal->linkActivated(QStringLiteral("privacy"));
        emit legal->linkActivated(QStringLiteral("terms"));
        // No terms address is stored, so that link is expected to be built from the API base URL
        // plus the terms page path.
        QCOMPARE(links.opened, QList<QUrl>({QUrl(QStringLiteral("https://example.com/privacy")),
                                            QUrl(QString::fromUtf8(BuildSettings::apiBaseUrl) +
                                                 QStringLiteral("page/terms-and-conditions"))}));
        // Opening links neither finishes the dialog nor clears the tick.
        QVERIFY(!dialog.isDone());
        QVERIFY(box->isChecked());
    }
};

QTEST_MAIN(TestConsentDialog)
#include "tst_consent_dialog.moc"
