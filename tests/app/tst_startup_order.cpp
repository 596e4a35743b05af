/*
 * Checks that ClientStartup runs its steps in a fixed order. RecordingStartup overrides every step
 * to append a name to steps; only openPreferenceStore also calls the base step, so the real
 * preference store opens while the window-dependent steps do nothing else. StartupFixture gives an
 * AppContext platform services: a manual clock, the system file system, fake data protection and
 * folders inside a temporary directory. The test runs the whole start-up task, then compares the
 * recorded names and checks that preferences was set.
 */
#include "controller/app_context.h"
#include "coro_test.h"
#include "fake_platform.h"
#include "app/main.h"
#include "manual_clock.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// Records the order of the steps and still runs the real ones that need no window.
class RecordingStartup : public ClientStartup {
public:
    using ClientStartup::ClientStartup;
    QStringList steps;

protected:
    QCoro::Task<> openPreferenceStore() override {
        // Awaiting the base step first means "preferences" is recorded only after the real store
        // has opened.
        co_await ClientStartup::openPreferenceStore();
        steps << QStringLiteral("preferences");
    }
    void applyWindowSettings() override { steps << QStringLiteral("window"); }
    QCoro::Task<> registerNotificationChannels() override {
        steps << QStringLiteral("channels");
        co_return;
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
    void installDesktopIntegration() override { steps << QStringLiteral("desktop"); }
};

struct StartupFixture {
    // Declared before context, so it exists while the constructor builds paths from it and
    // outlives the context that uses them.
    QTemporaryDir dir;
    AppContext context;
    StartupFixture() {
        auto services = std::make_unique<PlatformServices>();
        services->clock = std::make_unique<ManualClock>();
        services->files = makeSystemFileSystem();
        auto environment = std::make_unique<FixedEnvironment>();
        // Both folders sit inside dir, so nothing is written outside the temporary directory.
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
    void runsTheStepsInOrder() {
        StartupFixture fixture;
        RecordingStartup startup(fixture.context);
        QVERIFY(runTask(startup.run()));
        QCOMPARE(startup.steps, QStringList({"preferences", "window", "channels", "flag cache", "api client",
                                             "controllers", "tap handler", "notifier", "root", "desktop"}));
        // Set only by the real openPreferenceStore.
        QVERIFY(fixture.context.preferences);
    }
};

QTEST_GUILESS_MAIN(TestStartupOrder)
#include "tst_startup_order.moc"
