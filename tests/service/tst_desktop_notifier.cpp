// The desktop notifier over the notification facility, and the start-up steps that set it up.
#include "coro_test.h"
#include "view/fake_desktop_notifications.h"
#include "log_capture.h"
#include "view/shell_world.h"

#include "app/main.h"
#include "app/main_window.h"
#include "service/desktop_notifier_impl.h"

#include <QDir>
#include <QFile>

namespace {
// Runs only the three notification steps for real; the others are someone else's.
class NotificationStartup : public ClientStartup {
public:
    using ClientStartup::ClientStartup;

protected:
    // Each override turns one start-up step into nothing. run() therefore exercises only the steps
    // left to ClientStartup.
    QCoro::Task<> openPreferenceStore() override { co_return; }
    void applyWindowSettings() override {}
    QCoro::Task<> initializeFlagCache() override { co_return; }
    void buildApiClient() override {}
    void registerControllers() override {}
    void runRootApplication() override {}
};

// Registers a fake notification facility as the registry's DesktopNotifications. The reference put
// returns is cast back to the fake, so tests can script its answers and read what it recorded.
struct NotifierWorld : ShellWorld {
    FakeDesktopNotifications* facility;
    NotifierWorld() {
        facility = &static_cast<FakeDesktopNotifications&>(
            context.registry.put<DesktopNotifications>(std::make_unique<FakeDesktopNotifications>(), true));
    }
    // The icon location under the world's app folder. Tests create a file here to make the icon
    // appear in the settings.
    QString iconPath() const {
        return QDir(folder.filePath(QStringLiteral("app")))
            .filePath(QStringLiteral("data/app_assets/assets/images/korvane_window.png"));
    }
};
} // namespace

// Lets QCOMPARE print each RecordedToast as (id, title, body, payload) when two toast lists
// differ.
char* toString(const RecordedToast& toast) {
    return QTest::toString(
        QStringLiteral("(%1, %2, %3, %4)").arg(toast.id).arg(toast.title, toast.body, toast.payload));
}

class TestDesktopNotifier : public QObject {
    Q_OBJECT
private slots:
    // The facility's answer to set-up is an optional verdict plus an error. Having no verdict and
    // no error still counts as initialised. A refusal leaves the notifier uninitialised without a
    // log line. Only an error is logged.
    void initialisationFollowsTheFacilitysAnswer_data() {
        QTest::addColumn<std::optional<bool>>("accepted");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<QString>("logged");
        QTest::newRow("accepted") << std::optional<bool>(true) << QString() << true << QString();
        QTest::newRow("no verdict") << std::optional<bool>() << QString() << true << QString();
        QTest::newRow("refused") << std::optional<bool>(false) << QString() << false << QString();
        QTest::newRow("failed") << std::optional<bool>() << QStringLiteral("no service") << false
                                << QStringLiteral("[DesktopNotifier] init failed: no service");
    }
    void initialisationFollowsTheFacilitysAnswer() {
        QFETCH(std::optional<bool>, accepted);
        QFETCH(QString, error);
        QFETCH(bool, initialised);
        QFETCH(QString, logged);
        NotifierWorld world;
        // Set-up answers are used one per set-up call, in list order.
        world.facility->setupAnswers = {NotificationSetupResult{accepted, error}};
        LogCapture log;
        DesktopNotifierImpl& notifier =
            DesktopNotifierImpl::instanceIn(world.context.registry, *world.context.services);
        QVERIFY(runTask(notifier.init()));
        QCOMPARE(notifier.isInitialised(), initialised);
        // Only lines tagged [DesktopNotifier] are compared, and the expected list is empty when
        // the row expects no log.
        QCOMPARE(log.matching(QStringLiteral("[DesktopNotifier]")),
                 logged.isEmpty() ? QStringList() : QStringList{logged});
        // The name and the user model id are given on every row, whatever the facility answered.
        const DesktopNotificationSettings& settings = world.facility->setups.first();
        QCOMPARE(settings.applicationName, QStringLiteral("KorvaneVPN"));
        QCOMPARE(settings.applicationUserModelId, QStringLiteral("KorvaneVPN.KorvaneVPN"));
    }

    // The first set-up fails with an error, so show() runs set-up again, which succeeds, before
    // the toast. The second show() finds the notifier initialised, and the set-up count stays at
    // 2.
    void aFailedInitIsRetriedByTheNextShow() {
        NotifierWorld world;
        world.facility->setupAnswers = {NotificationSetupResult{std::nullopt, QStringLiteral("busy")},
                                        NotificationSetupResult{true, {}}};
        DesktopNotifierImpl& notifier =
            DesktopNotifierImpl::instanceIn(world.context.registry, *world.context.services);
        QVERIFY(runTask(notifier.init()));
        QVERIFY(!notifier.isInitialised());
        QVERIFY(runTask(notifier.show(7, QStringLiteral("Hello"), QStringLiteral("Body"), QStringLiteral("7"))));
        QCOMPARE(world.facility->setups.size(), 2);
        QCOMPARE(world.facility->toasts, QList<RecordedToast>({{7, "Hello", "Body", "7"}}));
        QVERIFY(runTask(notifier.show(8, QStringLiteral("Again"), QString(), QStringLiteral("8"))));
        QCOMPARE(world.facility->setups.size(), 2);
    }

    void aFailedShowIsLoggedAndNotRetried() {
        NotifierWorld world;
        // Every show call fails with this error, so the log should hold exactly one show failure
        // line for the single show.
        world.facility->showError = QStringLiteral("quota");
        LogCapture log;
        DesktopNotifierImpl& notifier =
            DesktopNotifierImpl::instanceIn(world.context.registry, *world.context.services);
        QVERIFY(runTask(notifier.show(1, QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("1"))));
        QCOMPARE(log.matching(QStringLiteral("[DesktopNotifier]")),
                 QStringList{QStringLiteral("[DesktopNotifier] show failed: quota")});
    }

    // With no icon file, set-up receives an empty icon path and the toast is still shown. Once the
    // file exists, settings() reports its path with native separators, so the check runs again on
    // each call.
    void theIconIsGivenOnlyWhenItsFileExists() {
        NotifierWorld world;
        DesktopNotifierImpl& notifier =
            DesktopNotifierImpl::instanceIn(world.context.registry, *world.context.services);
        QVERIFY(
            runTask(notifier.show(3, QStringLiteral("No icon"), QStringLiteral("Still shown"), QStringLiteral("3"))));
        QCOMPARE(world.facility->setups.first().iconPath, QString());
        QCOMPARE(world.facility->toasts.size(), 1);

        // The parent folders are created first. The content is arbitrary, because only the file's
        // existence is tested.
        QVERIFY(QDir().mkpath(QFileInfo(world.iconPath()).path()));
        QFile icon(world.iconPath());
        QVERIFY(icon.open(QIODevice::WriteOnly));
        icon.write("png");
        icon.close();
        QCOMPARE(notifier.settings().iconPath, QDir::toNativeSeparators(world.iconPath()));
    }

    // Both the channel declaration and the notifier set-up fail, yet run() still completes. The
    // alerts channel is declared first with high importance, then the default channel, and set-up
    // is attempted once.
    void startUpDeclaresTheChannelsAndGoesOnWhenThatFails() {
        NotifierWorld world;
        world.facility->channelError = QStringLiteral("denied");
        world.facility->setupAnswers = {NotificationSetupResult{std::nullopt, QStringLiteral("no service")}};
        LogCapture log;
        NotificationStartup startup(world.context);
        QVERIFY(runTask(startup.run()));
        QCOMPARE(world.facility->declared.size(), 2);
        QCOMPARE(world.facility->declared.at(0).key, QStringLiteral("korvane_alerts"));
        QCOMPARE(world.facility->declared.at(0).importance, NotificationChannel::Importance::High);
        QCOMPARE(world.facility->declared.at(1).key, QStringLiteral("default_channel"));
        QVERIFY(log.contains(QStringLiteral("[Notifications] channel init failed: denied")));
        QVERIFY(log.contains(QStringLiteral("[DesktopNotifier] init failed: no service")));
        QCOMPARE(world.facility->setups.size(), 1);
    }

    // When the facility has no channels, the step declares nothing and writes exactly one
    // [Notifications] line.
    void withoutChannelsTheStepIsALoggedNoOp() {
        NotifierWorld world;
        world.facility->channelsSupported = false;
        LogCapture log;
        NotificationStartup startup(world.context);
        QVERIFY(runTask(startup.run()));
        QVERIFY(world.facility->declared.isEmpty());
        QCOMPARE(log.matching(QStringLiteral("[Notifications]")).size(), 1);
    }

    // A minimised window is registered in place of the real one; its int callback does nothing. A
    // click with payload 42 after start-up must restore and show the window and leave a request
    // pending to open the notifications page.
    void aClickShowsTheWindowAndAsksForTheNotificationsPage() {
        NotifierWorld world;
        MainWindow& window = world.context.registry.put(std::make_unique<MainWindow>([](int) {}), true);
        window.resize(1000, 720);
        window.showMinimized();
        NotificationStartup startup(world.context);
        QVERIFY(runTask(startup.run()));
        world.facility->click(QStringLiteral("42"));
        QVERIFY(window.isVisible());
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        QVERIFY(NotificationsRouting::instance().isOpenPending());
    }
};

QTEST_MAIN(TestDesktopNotifier)
#include "tst_desktop_notifier.moc"
