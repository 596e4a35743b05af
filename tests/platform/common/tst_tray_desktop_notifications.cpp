// Desktop notifications as messages on the one tray icon: no icon of their own, nothing without the tray's icon,
// and a click hands back the latest message's payload.
#include "coro_test.h"
#include "fake_system_tray.h"

#include "platform/common/tray_desktop_notifications.h"

#include <QTemporaryDir>
#include <QTest>

// std::optional<bool> is registered as a meta-type so it can be a QTest column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {
// TrayWorld connects a fake tray to the notifications and records the ids they pass to the naming
// callback and the payloads handed to the click callback.
struct TrayWorld {
    FakeSystemTray tray;
    QStringList namedAs;
    // The naming callback returns this value, and an empty value means the naming succeeded. It
    // must be set before initialize().
    std::optional<QString> namingError;
    QStringList clicked;
    // The notifications are held by a unique_ptr so that a test can destroy them while the tray
    // lives on. They are declared after everything they capture, so those members are built first
    // and destroyed last.
    std::unique_ptr<TrayDesktopNotifications> notifications =
        std::make_unique<TrayDesktopNotifications>(tray, [this](const QString& id) {
            namedAs.append(id);
            return namingError;
        });

    // Setup passes a fixed name and id and an optional icon path, and each clicked payload is
    // appended to clicked.
    std::optional<NotificationSetupResult> initialize(const QString& iconPath = {}) {
        return runTask(
            notifications->initialize(DesktopNotificationSettings{QStringLiteral("KorvaneVPN"),
                                                                  QStringLiteral("KorvaneVPN.KorvaneVPN"), iconPath},
                                      [this](const QString& payload) { clicked.append(payload); }));
    }
    // Every message uses id 1 and a body built from its title. An empty inner optional means the
    // message was shown.
    std::optional<std::optional<QString>> show(const QString& title, const QString& payload) {
        return runTask(notifications->show(1, title, QStringLiteral("body of ") + title, payload));
    }
};
} // namespace

class TestTrayDesktopNotifications : public QObject {
    Q_OBJECT
private slots:
    // The rows give whether a notification area exists, whether the tray's icon is shown, and the
    // expected setup answer and message outcome.
    void messagesNeedTheTraysIcon_data() {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("iconShown");
        QTest::addColumn<std::optional<bool>>("accepted");
        QTest::addColumn<bool>("messageShown");
        QTest::newRow("signed in: the icon carries the message") << true << true << std::optional<bool>(true) << true;
        // With an area but a hidden icon, setup is still accepted, yet no message appears.
        QTest::newRow("nobody signed in: no icon, no message") << true << false << std::optional<bool>(true) << false;
        QTest::newRow("no notification area") << false << false << std::optional<bool>(false) << false;
    }
    void messagesNeedTheTraysIcon() {
        QFETCH(bool, available);
        QFETCH(bool, iconShown);
        QFETCH(std::optional<bool>, accepted);
        QFETCH(bool, messageShown);
        TrayWorld world;
        world.tray.available = available;
        world.tray.shown = iconShown;
        const std::optional<NotificationSetupResult> setup = world.initialize();
        QVERIFY(setup);
        QCOMPARE(setup->accepted, accepted);
        // The naming callback runs exactly once, with the id given to initialize(), and only when
        // an area exists.
        QCOMPARE(world.namedAs, available ? QStringList{QStringLiteral("KorvaneVPN.KorvaneVPN")} : QStringList());

        const std::optional<std::optional<QString>> shown =
            world.show(QStringLiteral("Connected"), QStringLiteral("c"));
        QVERIFY(shown);
        QCOMPARE(!shown->has_value(), messageShown);
        QCOMPARE(world.tray.messages.size(), messageShown ? 1 : 0);
        if (messageShown) {
            QCOMPARE(world.tray.messages.first().title, QStringLiteral("Connected"));
            QCOMPARE(world.tray.messages.first().body, QStringLiteral("body of Connected"));
        }
        // The icon stays what its owner made it: a message never shows or hides it.
        QCOMPARE(world.tray.shown, iconShown);
    }

    // The naming callback's error text comes back as the setup error, and accepted is left holding
    // no value.
    void aFailedNamingIsReported() {
        TrayWorld world;
        world.namingError = QStringLiteral("refused");
        const std::optional<NotificationSetupResult> setup = world.initialize();
        QVERIFY(setup);
        QCOMPARE(setup->error, QStringLiteral("refused"));
        QVERIFY(!setup->accepted);
    }

    // A 32 by 32 picture is saved in a temporary folder and used as the icon path, and the shown
    // message must carry a picture.
    void theMessageShowsTheClientsPicture() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("window.png"));
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(Qt::darkBlue);
        QVERIFY(picture.save(path));
        TrayWorld world;
        world.tray.shown = true;
        QVERIFY(world.initialize(path));
        QVERIFY(world.show(QStringLiteral("With picture"), {}));
        QVERIFY(world.tray.messages.last().hasPicture);
    }

    // A click hands back only the payload of the latest shown message.
    void aClickHandsBackTheLatestPayload() {
        TrayWorld world;
        world.tray.shown = true;
        QVERIFY(world.initialize());
        QVERIFY(world.show(QStringLiteral("First"), QStringLiteral("inbox-7")));
        QVERIFY(world.show(QStringLiteral("Second"), QStringLiteral("connection")));
        world.tray.clickMessage();
        QCOMPARE(world.clicked, QStringList{QStringLiteral("connection")});
        // A refused message leaves the click on the one still shown.
        world.tray.shown = false;
        QVERIFY(world.show(QStringLiteral("Unseen"), QStringLiteral("inbox-8")));
        world.tray.clickMessage();
        QCOMPARE(world.clicked.last(), QStringLiteral("connection"));
        // The tray may outlive the notifications when the process ends.
        world.notifications.reset();
        world.tray.clickMessage();
        QCOMPARE(world.clicked.size(), 2);
    }
};

QTEST_MAIN(TestTrayDesktopNotifications)
#include "tst_tray_desktop_notifications.moc"
