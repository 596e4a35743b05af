/*
 * Checks that client start-up calls its steps in a fixed order and stops when the box store cannot
 * open. RecordingStartup overrides every step to log its name. It still calls the base
 * preference-store and box-store steps, so those two stores really open on the fixture's context,
 * while the other steps only log. StartupFixture fills an AppContext with a manual clock, the
 * system file system, an environment whose folders lie in a temporary directory, and fake data
 * protection.
 */
#include "app_context.h"
#include "coro_test.h"
#include "fake_platform.h"
#include "main.h"
#include "manual_clock.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// Records the order of the steps and still runs the real ones that need no window.
class RecordingStartup : public ClientStartup {
public:
    using ClientStartup::ClientStartup;
    QStringList steps;
    // When false, openBoxStore reports failure without calling the base step, because && stops at
    // its first false operand.
    bool boxOpens = true;

protected:
    void initializeUiBinding() override { steps << QStringLiteral("ui binding"); }
    QCoro::Task<> openPreferenceStore() override {
        co_await ClientStartup::openPreferenceStore();
        steps << QStringLiteral("preferences");
    }
    void applyWindowSettings() override { steps << QStringLiteral("window"); }
    QCoro::Task<> registerNotificationChannels() override {
        steps << QStringLiteral("channels");
        co_return;
    }
    bool openBoxStore() override {
        steps << QStringLiteral("box store");
        return boxOpens && ClientStartup::openBoxStore();
    }
    QCoro::Task<> initializeFlagCache() override {
        steps << QStringLiteral("flag cache");
        co_return;
    }
    void buildApiClient() override { steps << QStringLiteral("api client"); }
    void registerControllers() override { steps << QStringLiteral("controllers"); }
    void installNotificationTapHandler() override { steps << QStringLiteral("tap handler"); }
    QCoro::Task<> initializeDesktopNotifier() override {
        steps << QStringLiteral("notifier");
        co_return;
    }
    void runRootApplication() override { steps << QStringLiteral("root"); }
};

struct StartupFixture {
    // Declared before context: members are built in declaration order, so dir exists when the
    // constructor takes paths from it, and destroyed in reverse, so context goes before its
    // folders are removed.
    QTemporaryDir dir;
    AppContext context;
    StartupFixture() {
        auto services = std::make_unique<PlatformServices>();
        services->clock = std::make_unique<ManualClock>();
        services->files = makeSystemFileSystem();
        auto environment = std::make_unique<FixedEnvironment>();
        environment->documents = dir.filePath(QStringLiteral("Documents"));
        environment->appData = dir.filePath(QStringLiteral("config"));
        services->environment = std::move(environment);
        services->protection = std::make_unique<FakeDataProtection>();
        context.services = std::move(services);
    }
};
} // namespace

class TestStartupOrder : public QObject {
    Q_OBJECT
private slots:
    void runsTheElevenStepsInOrder() {
        StartupFixture fixture;
        RecordingStartup startup(fixture.context);
        QCOMPARE(runTask(startup.run()), std::optional<bool>(true));
        QCOMPARE(startup.steps,
                 QStringList({"ui binding", "preferences", "window", "channels", "box store", "flag cache",
                              "api client", "controllers", "tap handler", "notifier", "root"}));
        QVERIFY(fixture.context.preferences);
        // Both stores were opened by the real base steps, not only logged.
        QVERIFY(fixture.context.boxStore->isOpen());
    }

    void aBoxStoreThatCannotOpenEndsStartUpThere() {
        StartupFixture fixture;
        RecordingStartup startup(fixture.context);
        startup.boxOpens = false;
        // run yields false, and no step after the box store is logged, so start-up ends right
        // there.
        QCOMPARE(runTask(startup.run()), std::optional<bool>(false));
        QCOMPARE(startup.steps.last(), QStringLiteral("box store"));
    }
};

QTEST_GUILESS_MAIN(TestStartupOrder)
#include "tst_startup_order.moc"
