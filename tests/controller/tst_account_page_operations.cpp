// What the account, deletion and products pages ask of the controllers: the profile photo upload, the password
// form's checks, the deletion that wipes everything, and the product list.
#include "account_controllers.h"
#include "coro_test.h"

#include "controller/auth_controller.h"

#include <QFile>

class TestAccountPageOperations : public QObject {
    Q_OBJECT

private slots:
    void choosingAPhotoHoldsOffTheLockOnlyWhileTheChooserIsOpen_data() {
        QTest::addColumn<std::optional<QString>>("picked");
        QTest::newRow("cancelled") << std::optional<QString>();
        QTest::newRow("picked") << std::optional<QString>(QStringLiteral("/tmp/me.png"));
    }
    void choosingAPhotoHoldsOffTheLockOnlyWhileTheChooserIsOpen() {
        QFETCH(std::optional<QString>, picked);
        AccountWorld world;
        AccountController account(*world.api, world.preferences);
        // pickImage records skipPinCheck at the moment the chooser is open, then returns the
        // scripted answer.
        struct WatchingPicker : ScriptedFilePicker {
            PreferenceStore* preferences = nullptr;
            std::optional<bool> skipWhileOpen;
            QCoro::Task<std::optional<QString>> pickImage() override {
                skipWhileOpen = preferences->boolValue(PrefKey::skipPinCheck);
                co_return answer;
            }
        } picker;
        picker.preferences = &world.preferences;
        picker.answer = picked;

        // chosen wraps the picked path. A cancel gives an engaged result that holds an empty
        // optional.
        const auto chosen = runTask(account.chooseProfilePhoto(picker));

        QVERIFY(chosen);
        QCOMPARE(*chosen, picked);
        // In both rows the PIN check is skipped while the chooser is open.
        QCOMPARE(picker.skipWhileOpen, true);
        // A cancel turns the check back on at once; a chosen picture keeps it off until the upload ends.
        QCOMPARE(world.preferences.boolValue(PrefKey::skipPinCheck), picked.has_value());
        // Abandoning turns the check back on in the picked row. In the cancelled row it is already
        // off.
        account.abandonProfilePhoto();
        QCOMPARE(world.preferences.boolValue(PrefKey::skipPinCheck), false);
    }

    void photoUploadReachesTheServiceAndTheNewPhotoShows() {
        AccountWorld world;
        world.signUp(QStringLiteral("paula"));
        AccountController account(*world.api, world.preferences);
        QVERIFY(runTask(account.getUsers()));
        QCOMPARE(account.currentUser()->profileImage.toString(), QString());
        QFile picture(world.folder.filePath(QStringLiteral("me.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        // The 8-byte PNG signature plus 64 bytes gives the 72 bytes compared against what the
        // service received.
        picture.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
        picture.close();
        // Sets the skip as choosing a photo would. The upload must turn it off when it ends.
        world.preferences.write(PrefKey::skipPinCheck, true);

        const auto uploaded = runTask(account.uploadProfilePhoto(picture.fileName()));

        QVERIFY(uploaded && uploaded->succeeded());
        const auto received = world.backend.service().lastUpload();
        QVERIFY(received);
        QCOMPARE(received->fieldName, QStringLiteral("profile_image"));
        QCOMPARE(received->fileName, QStringLiteral("me.png"));
        QCOMPARE(received->bytes.size(), 72);
        // Exactly one multipart request goes to api/user/update.
        const QList<demo::RecordedRequest> sent = world.requestsTo(QStringLiteral("api/user/update"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().headers.value("content-type").startsWith("multipart/form-data"));
        // The record was fetched again and now names the stored picture.
        QVERIFY(account.currentUser()->profileImage.toString().startsWith(QStringLiteral("storage/")));
        QCOMPARE(world.preferences.boolValue(PrefKey::skipPinCheck), false);
    }

    void refusedUploadShowsTheServicesWordsAndReleasesTheLock() {
        AccountWorld world;
        world.signUp(QStringLiteral("quinn"));
        AccountController account(*world.api, world.preferences);
        // A zero-byte file is refused with the service's own message. The skip is released even
        // though the upload failed.
        QFile empty(world.folder.filePath(QStringLiteral("empty.png")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        world.preferences.write(PrefKey::skipPinCheck, true);

        const auto refused = runTask(account.uploadProfilePhoto(empty.fileName()));

        QVERIFY(refused && !refused->succeeded());
        QCOMPARE(refused->error(), QStringLiteral("The picture must be 1 byte to 5 MB."));
        QCOMPARE(world.preferences.boolValue(PrefKey::skipPinCheck), false);
    }

    void passwordFormChecksInOrder_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("problem");
        // The checks run in order and the first one that fails is reported. "7 characters" fails
        // on length before the match is looked at. An empty problem means no problem, through
        // value_or.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "Enter your current password!";
        QTest::newRow("no new") << "old"
                                << ""
                                << ""
                                << "Enter your new password!";
        QTest::newRow("7 characters") << "old"
                                      << "1234567"
                                      << "1234567"
                                      << "Password must be at least 8 characters!";
        QTest::newRow("8, unconfirmed") << "old"
                                        << "12345678"
                                        << "1234567"
                                        << "Passwords do not match!";
        QTest::newRow("8, confirmed") << "old"
                                      << "12345678"
                                      << "12345678"
                                      << "";
    }
    void passwordFormChecksInOrder() {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirmation);
        QFETCH(QString, problem);
        QCOMPARE(AuthController::passwordChangeProblem(current, fresh, confirmation).value_or(QString()), problem);
    }

    void deletionWithTheAppPinWipesNothingAndTheDuressPinWipesEverything() {
        AccountWorld world;
        world.signUp(QStringLiteral("rosa"));
        AccountControllers client(world);
        QVERIFY(runTask(client.pins.pinSet(QStringLiteral("123456"))).value_or(false));
        QVERIFY(runTask(client.pins.pinSetDuress(QStringLiteral("654321"))).value_or(false));
        QVERIFY(runTask(client.account.getUsers()));
        world.preferences.write(PrefKey::vpnDataConsentGiven, true);
        world.preferences.write(PrefKey::darkMode, true);
        // Snapshot of the keys in the preference file on disk, used to check that the refused
        // deletion removes none of them.
        const QJsonObject before = QJsonDocument::fromJson([&] {
                                       QFile file(world.preferences.filePath());
                                       return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                                   }())
                                       .object();

        // The app PIN refuses deletion-and-wipe. The account and the user stay, skipPinCheck is
        // off, and every key from the snapshot remains.
        const auto refused = runTask(client.account.deleteAccountAndWipe(QStringLiteral("123456")));

        QVERIFY(refused && !refused->succeeded());
        QVERIFY(world.backend.service().hasAccount(QStringLiteral("rosa")));
        QVERIFY(client.account.currentUser());
        QCOMPARE(world.preferences.boolValue(PrefKey::skipPinCheck), false);
        for (const QString& key : before.keys())
            QVERIFY2(world.preferences.contains(key), qPrintable(key));

        // The duress PIN deletes the account and leaves the preference file as an empty JSON
        // object.
        const auto deleted = runTask(client.account.deleteAccountAndWipe(QStringLiteral("654321")));

        QVERIFY(deleted && deleted->succeeded());
        QVERIFY(!world.backend.service().hasAccount(QStringLiteral("rosa")));
        QVERIFY(!client.account.currentUser());
        QFile file(world.preferences.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(), QJsonObject());
    }

    void productsComeInTheOrderReceivedOrNotAtAll() {
        AccountWorld world;
        world.signUp(QStringLiteral("sam"));
        AccountController account(*world.api, world.preferences);

        // The demo service offers three products. Their order is the order received, and the third
        // has no ctaText.
        const auto products = runTask(account.fetchProducts());

        QVERIFY(products);
        QCOMPARE(products->size(), 3);
        QCOMPARE(products->at(0).name, QStringLiteral("Korvane Shield"));
        QCOMPARE(products->at(2).ctaText, std::nullopt);

        // A 500 still gives a result, but an empty list.
        world.answerWith(QStringLiteral("api/products"), 500, {{"message", "down"}});
        const auto failed = runTask(account.fetchProducts());
        QVERIFY(failed);
        QVERIFY(failed->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAccountPageOperations)
#include "tst_account_page_operations.moc"
