// The deletion page against the demo service: the PIN check, the confirmation, a refused PIN, and a real
// deletion after which the client starts like a fresh install.
#include "coro_test.h"
#include "view/shell_world.h"

#include "controller/app_settings_controller.h"
#include "view/screens/account/account_routes.h"
#include "view/screens/account/delete_account_screen.h"
#include "view/widgets/pin_field.h"
#include "view/screens/desktop/desktop_splash_screen.h"
#include "view/widgets/consent_dialog.h"
#include "view/widgets/consent_dialog_prompt.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/filled_button.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>

namespace {
// The deletion page wants the duress PIN; the app PIN is set as well so the refusal case can type
// it.
const QString appPin = QStringLiteral("123456");
const QString duressPin = QStringLiteral("654321");
const QString deleteTarget = QStringLiteral("api/user/delete-account");

struct DeletionWorld : ShellWorld {
    DeleteAccountScreen* screen = nullptr;

    // Signs up a user, sets both PINs through the service and loads the user. It writes two
    // preferences so a wipe can be detected, then shows the deletion page.
    explicit DeletionWorld(const QString& userName) {
        signUp(userName);
        QVERIFY(runTask(pins().pinSet(appPin)).value_or(false));
        QVERIFY(runTask(pins().pinSetDuress(duressPin)).value_or(false));
        QVERIFY(runTask(account().getUsers()));
        preferences().write(PrefKey::vpnDataConsentGiven, true);
        preferences().write(PrefKey::darkMode, true);
        // The route must build a DeleteAccountScreen; the cast gives null for any other widget.
        screen = qobject_cast<DeleteAccountScreen*>(AccountRoutes::deleteAccount());
        navigator->push(screen);
        show();
    }
    void type(const QString& digits) { QTest::keyClicks(screen->pinField(), digits); }
    // Reads the preference file from disk, or gives an empty object when the file cannot be
    // opened.
    QJsonObject storedFile() const {
        QFile file(context.preferences->filePath());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    QString snackTitle() const {
        // An empty title means no snack bar is showing on the window.
        const SnackBar* bar = SnackBar::current(&window);
        return bar ? bar->title() : QString();
    }
};
} // namespace

class TestDeleteAccountScreen : public QObject {
    Q_OBJECT

private slots:
    void fiveDigitsSendNothing() {
        DeletionWorld world(QStringLiteral("eve"));
        // Five digits fail validation before any confirmation or request.
        world.type(QStringLiteral("65432"));
        world.screen->findChild<FilledButton*>(QStringLiteral("deleteAccountButton"))->click();

        QTRY_COMPARE(world.snackTitle(), QStringLiteral("Validation"));
        QCOMPARE(SnackBar::current(&world.window)->message(), QStringLiteral("Enter your 6-digit duress PIN."));
        QVERIFY(DialogService::instance().opened().isEmpty());
        QCOMPARE(world.requestsTo(deleteTarget), 0);
    }

    void cancelSendsNothingAndKeepsTheDigits() {
        DeletionWorld world(QStringLiteral("fay"));
        DialogService::instance().queueAnswer(false);

        world.type(duressPin); // the sixth digit asks at once

        QTRY_COMPARE(DialogService::instance().opened(), QStringList{"confirmDeleteDialog"});
        // After the confirmation is declined, the six digits stay in the field and no request is
        // sent.
        QCOMPARE(world.screen->pinField()->text(), duressPin);
        QCOMPARE(world.requestsTo(deleteTarget), 0);
        QVERIFY(!world.screen->isDeleting());
    }

    void theAppPinIsRefusedAndNothingIsWiped() {
        DeletionWorld world(QStringLiteral("gus"));
        const QJsonObject before = world.storedFile();
        // Confirms, so a delete request is sent and the service refuses the app PIN.
        DialogService::instance().queueAnswer(true);

        world.type(appPin);

        QTRY_COMPARE(world.snackTitle(), QStringLiteral("Deletion Failed"));
        QCOMPARE(world.requestsTo(deleteTarget), 1);
        QVERIFY(world.backend.service().hasAccount(QStringLiteral("gus")));
        // After a refusal the field is cleared for a new attempt.
        QCOMPARE(world.screen->pinField()->text(), QString());
        QVERIFY(!world.screen->isDeleting());
        QCOMPARE(world.navigator->top(), world.screen);
        // Only the lock's hold, taken for the deletion, is given back.
        QJsonObject after = world.storedFile();
        // take removes that single key, so every other stored value must match the copy taken
        // before.
        QCOMPARE(after.take(QStringLiteral("skip_pin_check")), QJsonValue(false));
        QCOMPARE(after, before);
    }

    void aDeletionWipesEverythingAndTheNextStartAsksForConsentAndSignIn() {
        // Outlives the first world, so the preference file copied into it survives that world's
        // teardown.
        QTemporaryDir keep;
        QString storePath;
        {
            DeletionWorld world(QStringLiteral("hal"));
            DialogService::instance().queueAnswer(true);

            world.type(duressPin);

            QTRY_COMPARE(world.navigator->top()->objectName(), QStringLiteral("loginScreen"));
            QCOMPARE(world.navigator->depth(), 1);
            QCOMPARE(world.snackTitle(), QStringLiteral("Account Deleted"));
            QVERIFY(!world.backend.service().hasAccount(QStringLiteral("hal")));
            // After the deletion the stored preference file is an empty object.
            QCOMPARE(world.storedFile(), QJsonObject());
            QVERIFY(!world.account().currentUser());
            storePath = keep.filePath(QStringLiteral("preferences.json"));
            // Copied while the world still exists, so the next start reads the state the deletion
            // left.
            QVERIFY(QFile::copy(world.context.preferences->filePath(), storePath));
        }

        // The next start reads the store the deletion left.
        ShellWorld next;
        // Opens the copied store with the new world's protection service.
        PreferenceStore store(storePath, *next.context.services->protection);
        store.open();
        AppSettingsController settings(next.backend.baseUrl(), store);
        ConsentDialogPrompt consent(store, UrlLauncher::current());
        next.navigator->push(new DesktopSplashScreen(settings, store, *next.clock, consent));
        next.show();
        // Advancing the manual clock 2 seconds lets the splash move on; the wiped store then asks
        // for consent.
        next.clock->advance(Millis(2000));
        QTRY_VERIFY(!next.navigator->dialogs().isEmpty());
        auto* dialog = qobject_cast<ConsentDialog*>(next.navigator->dialogs().last());
        QVERIFY(dialog);
        // The box is ticked before agreeing; the login page then follows, as on a fresh install.
        dialog->findChild<QCheckBox*>(QStringLiteral("consentCheckbox"))->click();
        dialog->findChild<FilledButton*>(QStringLiteral("consentAgree"))->click();
        QTRY_COMPARE(next.navigator->top()->objectName(), QStringLiteral("loginScreen"));
    }
};

QTEST_MAIN(TestDeleteAccountScreen)
#include "tst_delete_account_screen.moc"
