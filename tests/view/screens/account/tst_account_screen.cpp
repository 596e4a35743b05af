// The account page over the demo service: what it shows for each kind of record, the photo upload, the details
// and the sign-out.
#include "coro_test.h"
#include "view/shell_world.h"

#include "view/screens/account/account_dialogs.h"
#include "view/screens/account/account_menu_entry.h"
#include "view/screens/account/avatar_button.h"
#include "view/screens/account/desktop_account_screen.h"
#include "view/widgets/dialog_service.h"

#include <QImage>
#include <QJsonDocument>
#include <QLabel>

class TestAccountScreen : public QObject {
    Q_OBJECT

    struct Page {
        // A reference to the test's world, so the world must outlive the page.
        ShellWorld& world;
        // A scripted chooser; the photo tests set its answer and read how many times it was asked.
        ScriptedFilePicker picker;
        // Count how often the screen used its sign-in and delete-account routes, which here only
        // record the call.
        int signInOpened = 0;
        int deletionOpened = 0;
        DesktopAccountScreen* screen = nullptr;
        explicit Page(ShellWorld& shell) : world(shell) {
            DesktopAccountScreen::Routes routes;
            routes.openSignIn = [this] { ++signInOpened; };
            routes.openDeleteAccount = [this] { ++deletionOpened; };
            // The screen goes to the world's navigator; the page keeps only a raw pointer to it.
            screen = new DesktopAccountScreen(world.account(), world.auth(), world.preferences(), picker, routes);
            world.navigator->push(screen);
            world.show();
        }
        QString text(const char* objectName) const {
            const QLabel* label = screen->findChild<QLabel*>(QLatin1StringView(objectName));
            // A label hidden within the screen reads as empty, so the tests see only what a user
            // could see.
            return label && label->isVisibleTo(screen) ? label->text() : QString();
        }
        bool has(const char* objectName) const {
            const QWidget* found = screen->findChild<QWidget*>(QLatin1StringView(objectName));
            return found && found->isVisibleTo(screen);
        }
        void click(const char* objectName) {
            auto* button = screen->findChild<QAbstractButton*>(QLatin1StringView(objectName));
            // Fails with the object name when no such button exists; QVERIFY2 returns from click
            // only, so the calling test goes on.
            QVERIFY2(button, objectName);
            button->click();
        }
    };

private slots:
    void whatThePageShows_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QJsonObject>("record"); // what "api/user" answers
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("entries");
        const QStringList guestEntries{"accountDetailsEntry", "changePasswordEntry", "refreshAccountEntry",
                                       "signInEntry"};
        const QStringList memberEntries{"accountDetailsEntry", "changePasswordEntry", "refreshAccountEntry",
                                        "deleteAccountEntry", "signOutEntry"};
        // An empty token means signed out: the cached record is not used, the heading reads Not
        // Logged In and no menu entries appear.
        QTest::newRow("empty token, cached user") << "" << QJsonObject{{"name", "Ann"}} << "Not Logged In"
                                                  << "" << QStringList();
        // A record without login_mode is a guest, whose entries end with sign-in instead of delete
        // and sign-out.
        QTest::newRow("no login mode: guest") << "t" << QJsonObject{{"id", 1}, {"name", "Bo"}} << ""
                                              << "Bo" << guestEntries;
        QTest::newRow("member without names") << "t" << QJsonObject{{"id", 2}, {"login_mode", "email"}} << ""
                                              << "Pro User" << memberEntries;
    }
    void whatThePageShows() {
        QFETCH(QString, token);
        QFETCH(QJsonObject, record);
        QFETCH(QString, heading);
        QFETCH(QString, name);
        QFETCH(QStringList, entries);
        ShellWorld world;
        // The token, the cached record and the service's answer are all in place before the page
        // is built, so its first load sees them.
        world.preferences().write(PrefKey::bearerToken, token);
        world.preferences().write(PrefKey::cachedUser, QString::fromUtf8(QJsonDocument(record).toJson()));
        // The fault makes the demo service answer api/user with this record inside a success
        // envelope.
        world.backend.service().setFault(
            QStringLiteral("api/user"),
            demo::Fault::answer(200, QJsonDocument(QJsonObject{{"status", "success"}, {"data", record}}).toJson()));
        Page page(world);

        // QTRY keeps retrying because the name appears only after the user load finishes.
        QTRY_COMPARE(page.text("displayName"), name);
        QCOMPARE(page.text("accountNoticeHeading"), heading);
        if (token.isEmpty())
            QVERIFY(!world.account().currentUser());
        // The guest pill shows exactly when the sign-in entry does, which is the guest case.
        QCOMPARE(page.has("guestPill"), entries.contains("signInEntry"));
        QStringList shown;
        for (AccountMenuEntry* entry : page.screen->findChildren<AccountMenuEntry*>())
            shown << entry->objectName();
        // Compared as an ordered list, so the order of the menu entries is checked as well.
        QCOMPARE(shown, entries);
    }

    void detailsShowNotAvailableForWhatIsMissing() {
        ShellWorld world;
        world.signUp(QStringLiteral("ada"));
        Page page(world);
        QTRY_VERIFY(page.has("accountDetailsEntry"));
        // The demo service's accounts have no phone; the name stays as registered.
        page.click("accountDetailsEntry");
        QTRY_COMPARE(world.navigator->dialogs().size(), 1);
        auto* dialog = qobject_cast<AccountDetailsDialog*>(world.navigator->dialogs().first());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("detailEmail")->text(), QStringLiteral("ada@example.com"));
        QCOMPARE(dialog->findChild<QLabel*>("detailPhone")->text(), QStringLiteral("N/A"));
        dialog->dismiss();
    }

    void aNewPhotoIsUploadedAndShown() {
        ShellWorld world;
        world.signUp(QStringLiteral("bea"));
        Page page(world);
        QTRY_VERIFY(page.has("profilePhoto"));
        auto* avatar = page.screen->findChild<AvatarButton*>("profilePhoto");
        QVERIFY(!avatar->showsPicture());
        const QString file = world.folder.filePath(QStringLiteral("me.png"));
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(file));
        // The scripted picker hands back this file when the avatar asks for one.
        page.picker.answer = file;

        avatar->click();

        // Waits first for the service to receive the upload, then up to 10 seconds for the
        // picture; the avatar is looked up again on each try.
        QTRY_VERIFY(world.backend.service().lastUpload().has_value());
        QTRY_VERIFY_WITH_TIMEOUT(page.screen->findChild<AvatarButton*>("profilePhoto") &&
                                     page.screen->findChild<AvatarButton*>("profilePhoto")->showsPicture(),
                                 10000);
        // skip_pin_check reads false again, so no hold on the PIN lock is left after the upload.
        QCOMPARE(world.preferences().boolValue(PrefKey::skipPinCheck), false);
        QVERIFY(world.navigator->dialogs().isEmpty());
    }

    void aCancelledChooserLeavesTheLockOn() {
        ShellWorld world;
        world.signUp(QStringLiteral("cid"));
        Page page(world);
        QTRY_VERIFY(page.has("profilePhoto"));
        page.click("profilePhoto");
        // picker.answer is never set in this test, so the chooser returns no file.
        QTRY_COMPARE(page.picker.asked, 1);
        QCOMPARE(world.preferences().boolValue(PrefKey::skipPinCheck), false);
        // The last request was not the profile update, so nothing was uploaded.
        QVERIFY(world.backend.service().requests().last().target != QLatin1StringView("api/user/update"));
    }

    void signOutClearsOnlyTheTokenAndTheRecord() {
        ShellWorld world;
        world.signUp(QStringLiteral("dee"));
        const QString token = world.preferences().readText(PrefKey::bearerToken);
        // The full sign-out would take the PIN hash too; this one leaves it.
        world.preferences().write(PrefKey::pinHashLocal, QStringLiteral("hash"));
        Page page(world);
        QTRY_VERIFY(page.has("signOutEntry"));
        // The queued true answers the sign-out confirmation without showing it.
        DialogService::instance().queueAnswer(true);

        page.click("signOutEntry");

        QTRY_COMPARE(page.signInOpened, 1);
        QCOMPARE(DialogService::instance().opened(), QStringList{"signOutDialog"});
        QVERIFY(!world.preferences().contains(PrefKey::bearerToken));
        QVERIFY(!world.account().currentUser());
        QCOMPARE(world.preferences().textValue(PrefKey::pinHashLocal), QStringLiteral("hash"));
        // The server ends the session too: one logout with the old token, which it refuses from then on.
        QTRY_COMPARE(world.requestsTo(QStringLiteral("api/logout")), 1);
        const QList<demo::RecordedRequest> logouts = world.backend.requestsTo(QStringLiteral("api/logout"));
        // The logout carried the old bearer token, and the service now answers 401 to that token.
        QCOMPARE(logouts.first().headers.value("authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(world.backend.call("GET", QStringLiteral("api/user"), {}, token).status, 401);
    }
};

QTEST_MAIN(TestAccountScreen)
#include "tst_account_screen.moc"
