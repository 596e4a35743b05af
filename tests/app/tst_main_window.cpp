// The root application: window settings, closing, a later start asking for the window, and the lifecycle
// relock rules.
#include "storage/pref_keys.h"
#include "view/theme/theme_controller.h"
#include "data/api/api_client.h"
#include "app/main_window.h"
#include "controller/app_lifecycle_actions.h"
#include "app/app_lifecycle.h"
#include "service/notification_inbox.h"
#include "view/ui_world.h"
#include "view/navigation/navigator.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// Takes the place of the lifecycle actions in the registry, counting account refreshes and
// rotation checks. refreshAccount always reports success.
class CountingActions : public AppLifecycleActions {
public:
    bool refreshAccount() override {
        ++refreshes;
        return true;
    }
    void checkPendingRotation() override { ++rotations; }
    int refreshes = 0;
    int rotations = 0;
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row: a fresh UiWorld and MainWindow, with exit
    // codes recorded rather than acted on.
    void init() {
        m_world = std::make_unique<UiWorld>();
        m_app = std::make_unique<MainWindow>([this](int code) { m_exitCodes.append(code); });
        m_exitCodes.clear();
    }
    void cleanup() {
        // The window goes before the world whose context it runs on.
        m_app.reset();
        m_world.reset();
    }

    void windowSettings() {
        // Maximised first, so the test sees that applyWindowSettings undoes it.
        m_app->showMaximized();
        m_app->applyWindowSettings();
        m_app->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        QCOMPARE(m_app->windowTitle(), QStringLiteral("KorvaneVPN"));
        QVERIFY(!m_app->isMaximized());
        // The test screen is smaller than 1000x720: the window takes what fits and keeps it as its minimum.
        const QSize expected = MainWindow::fittingSize(QGuiApplication::primaryScreen()->availableGeometry().size(),
                                                       m_app->frameGeometry().size() - m_app->size());
        QCOMPARE(m_app->size(), expected);
        QCOMPARE(m_app->minimumSize(), expected);
        // Resizing to half has no effect, because the minimum size equals the fitted size.
        m_app->resize(expected / 2);
        QCOMPARE(m_app->size(), expected);
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        const QPoint windowCentre = m_app->frameGeometry().center();
        QVERIFY2((screenCentre - windowCentre).manhattanLength() <= 8, "centred on the screen");
    }

    void theWindowFitsTheWorkArea_data() {
        QTest::addColumn<QSize>("workArea");
        QTest::addColumn<QSize>("decoration");
        QTest::addColumn<QSize>("size");
        // Each dimension is the work area minus the decoration, capped at 1000x720. For example,
        // 1280x688 minus 16x40 gives 1264x648, so the width is capped at 1000 and the height stays
        // 648. 683x364 gives 667x324.
        QTest::newRow("large screen") << QSize(2560, 1400) << QSize(16, 40) << QSize(1000, 720);
        QTest::newRow("1080p at 100 %") << QSize(1920, 1040) << QSize(16, 40) << QSize(1000, 720);
        QTest::newRow("1080p at 150 %") << QSize(1280, 688) << QSize(16, 40) << QSize(1000, 648);
        QTest::newRow("1366x768 at 200 %") << QSize(683, 364) << QSize(16, 40) << QSize(667, 324);
        // An empty work area falls back to the full 1000x720.
        QTest::newRow("unknown screen") << QSize() << QSize(16, 40) << QSize(1000, 720);
    }
    void theWindowFitsTheWorkArea() {
        QFETCH(QSize, workArea);
        QFETCH(QSize, decoration);
        QFETCH(QSize, size);
        QCOMPARE(MainWindow::fittingSize(workArea, decoration), size);
    }

    void shellUsesUsEnglishAndShowsAFirstPage() {
        m_app->applyWindowSettings();
        m_app->show();
        m_app->run(m_world->context);
        // run sets the default locale to en_US and registers its navigator with appNavigatorKey.
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        QCOMPARE(appNavigatorKey.navigator(), m_app->navigator());
        QCOMPARE(m_app->navigator()->depth(), 1);
    }

    void theLaunchScreenIsTheFirstFrameAndTheShellReplacesIt() {
        // Counts how many times firstFrameDrawn is emitted.
        QSignalSpy drawn(m_app.get(), &MainWindow::firstFrameDrawn);
        m_app->applyWindowSettings();
        m_app->showLaunchScreen();
        QCOMPARE(m_app->navigator()->top()->objectName(), QStringLiteral("splashBrand"));
        QVERIFY(drawn.wait(5000));
        QVERIFY(!m_app->windowIcon().isNull());
        // QPointer, because the launch page may be deleted when run replaces it.
        QPointer<QWidget> launch = m_app->navigator()->top();
        m_app->run(m_world->context);
        QCOMPARE(m_app->navigator()->depth(), 1);
        QVERIFY(m_app->navigator()->top() != launch);
        // Still one emission: run does not draw a first frame again.
        QCOMPARE(drawn.size(), 1);
    }

    void everyShellBuildStartsTheInbox() {
        ApiClient api(m_world->preferences(), *m_world->clock, QStringLiteral("http://127.0.0.1:9/"));
        // The registry owns the inbox, and the shell finds it there when it is built.
        NotificationInbox& inbox = m_world->context.registry.put(
            std::make_unique<NotificationInbox>(api, m_world->preferences(), *m_world->clock));
        m_app->run(m_world->context);
        QVERIFY(inbox.isPolling());
        // Stopped by hand, so the next check shows whether a rebuild starts it again.
        inbox.stop();
        // A dark-mode switch rebuilds the shell.
        m_world->context.registry.find<ThemeController>()->setDarkMode(true);
        QVERIFY(inbox.isPolling());
        // The window is destroyed before the inbox it uses is taken out of the registry.
        m_app.reset();
        m_world->context.registry.remove<NotificationInbox>();
    }

    void closingEndsTheProcessWithCodeZeroAndWritesNothing() {
        m_app->applyWindowSettings();
        m_app->show();
        m_app->run(m_world->context);
        // nullopt when there is no preferences file; unchanged either way means the close wrote
        // nothing.
        const std::optional<QByteArray> before = readFile(m_world->preferences().filePath());
        m_app->close();
        QCOMPARE(m_exitCodes, QList<int>{0});
        QCOMPARE(readFile(m_world->preferences().filePath()), before);
    }

    void laterStartBringsTheWindowForward() {
        m_app->applyWindowSettings();
        // A window that was never shown answers leftHidden and stays hidden.
        QCOMPARE(m_app->bringToFront(), MainWindow::Forward::leftHidden); // a hidden window stays hidden
        QVERIFY(!m_app->isVisible());
        m_app->showMinimized();
        // A minimised window is raised, shown and no longer minimised.
        QCOMPARE(m_app->bringToFront(), MainWindow::Forward::raised);
        QVERIFY(m_app->isVisible());
        QVERIFY(!m_app->isMinimized());
    }

    void relockRules_data() {
        QTest::addColumn<QJsonValue>("token");
        QTest::addColumn<bool>("pinEnabled");
        QTest::addColumn<bool>("skipPinCheck");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("locks");
        QTest::addColumn<int>("refreshes");
        QTest::addColumn<int>("rotations");
        QTest::addColumn<bool>("showing");
        const QJsonValue token(QStringLiteral("token"));
        // Script steps: bg:<report>, wait:<ms>, resume, unlock, disablePin, skipPin, locks:<n> (a check midway).
        QTest::newRow("back within 1.5 s does nothing")
            << token << true << false << "bg:inactive wait:1499 resume wait:1000" << 0 << 0 << 0 << false;
        // Rows pass token, pinEnabled, skipPinCheck, script, lock count, refreshes, rotations and
        // whether a lock shows. Worked example: a 1500 ms absence, then after resuming, nothing at
        // 299 ms and one lock at 300 ms. In the row above, 1499 ms does nothing at all.
        QTest::newRow("lock comes 300 ms after a longer absence")
            << token << true << false << "bg:hidden wait:1500 resume wait:299 locks:0 wait:1" << 1 << 1 << 1 << true;
        // Measured from the unlock to the check: 1000 + 1600 + 300 = 2900 ms gives no second lock.
        // In the next row 1400 + 1600 + 300 = 3300 ms does. Each return still refreshes the
        // account and checks rotation.
        QTest::newRow("not again within 3 s of an unlock")
            << token << true << false
            << "bg:hidden wait:2000 resume wait:300 unlock wait:1000 bg:hidden wait:1600 resume wait:300" << 1 << 2 << 2
            << false;
        QTest::newRow("again 3 s after an unlock")
            << token << true << false
            << "bg:hidden wait:2000 resume wait:300 unlock wait:1400 bg:hidden wait:1600 resume wait:300" << 2 << 2 << 2
            << true;
        QTest::newRow("skip_pin_check means no lock")
            << token << true << true << "bg:paused wait:2000 resume wait:300" << 0 << 1 << 1 << false;
        // Without a token the account is not refreshed and no lock comes, yet the rotation check
        // still runs.
        QTest::newRow("no token: no refresh, no lock, rotation checked")
            << QJsonValue(QJsonValue::Undefined) << true << false << "bg:hidden wait:2000 resume wait:300" << 0 << 0
            << 1 << false;
        QTest::newRow("empty token counts as none")
            << QJsonValue(QString()) << true << false << "bg:hidden wait:2000 resume wait:300" << 0 << 0 << 1 << false;
        QTest::newRow("PIN set but disabled")
            << token << false << false << "bg:hidden wait:2000 resume wait:300" << 0 << 1 << 1 << false;
        // The absence counts from the first report: 1000 + 600 = 1600 ms, which is over the 1.5 s
        // threshold. From the later report it would be only 600 ms.
        QTest::newRow("several background reports keep the first time")
            << token << true << false << "bg:inactive wait:1000 bg:hidden wait:600 resume wait:300" << 1 << 1 << 1
            << true;
        // The preferences are read again when the 300 ms delay ends, so a change made during it
        // cancels the lock.
        QTest::newRow("PIN disabled during the 300 ms")
            << token << true << false << "bg:hidden wait:2000 resume wait:100 disablePin wait:200" << 0 << 1 << 1
            << false;
        QTest::newRow("skip_pin_check set during the 300 ms")
            << token << true << false << "bg:hidden wait:2000 resume wait:100 skipPin wait:200" << 0 << 1 << 1 << false;
        // Two long absences bring two refreshes but only one lock page.
        QTest::newRow("no second lock while one is showing")
            << token << true << false << "bg:hidden wait:2000 resume wait:300 bg:hidden wait:2000 resume wait:300" << 1
            << 2 << 2 << true;
        QTest::newRow("resumed without an absence")
            << token << true << false << "resume wait:300" << 0 << 0 << 0 << false;
    }
    void relockRules() {
        QFETCH(QJsonValue, token);
        QFETCH(bool, pinEnabled);
        QFETCH(bool, skipPinCheck);
        QFETCH(QString, script);
        QFETCH(int, locks);
        QFETCH(int, refreshes);
        QFETCH(int, rotations);
        QFETCH(bool, showing);

        PreferenceStore& preferences = m_world->preferences();
        // An Undefined token means the preference is never written; an empty string is written and
        // still counts as no token.
        if (!token.isUndefined())
            preferences.write(PrefKey::bearerToken, token);
        preferences.write(PrefKey::isPinSet, true);
        preferences.write(PrefKey::isPinEnabled, pinEnabled);
        if (skipPinCheck)
            preferences.write(PrefKey::skipPinCheck, true);
        // Ownership goes to the registry; the reference is kept so the counts can be read
        // afterwards.
        auto counting = std::make_unique<CountingActions>();
        CountingActions& actions = *counting;
        m_world->context.registry.put<AppLifecycleActions>(std::move(counting));
        QList<QWidget*> lockPages;
        m_app->applyWindowSettings();
        m_app->show();
        m_app->run(m_world->context);
        AppLifecycle& state = *m_app->state();
        // A stand-in for the PIN lock, which the sign-in page tests exercise for real.
        state.setLockPageFactory([&lockPages] {
            auto* lock = new QWidget;
            lock->setObjectName(QStringLiteral("pinLock"));
            lockPages.append(lock);
            return lock;
        });

        for (const QString& step : script.split(QLatin1Char(' '))) {
            // The text after the first colon; it is empty for steps with no argument.
            const QString argument = step.section(QLatin1Char(':'), 1);
            if (step.startsWith(QLatin1String("bg:"))) {
                // Any bg argument other than inactive or hidden is reported as paused.
                state.handleLifecycle(argument == "inactive" ? LifecycleReport::inactive
                                      : argument == "hidden" ? LifecycleReport::hidden
                                                             : LifecycleReport::paused);
            } else if (step.startsWith(QLatin1String("wait:"))) {
                m_world->clock->advance(Millis(argument.toInt()));
            } else if (step == "resume") {
                state.handleLifecycle(LifecycleReport::resumed);
            } else if (step == "unlock") {
                // Removing the most recent lock page is how the script unlocks, and the removal
                // must succeed.
                QVERIFY(m_app->navigator()->remove(lockPages.last()));
            } else if (step == "disablePin") {
                preferences.write(PrefKey::isPinEnabled, false);
            } else if (step == "skipPin") {
                preferences.write(PrefKey::skipPinCheck, true);
            } else if (step.startsWith(QLatin1String("locks:"))) {
                // A check partway through the script, before the rest of the steps run.
                QCOMPARE(lockPages.size(), argument.toInt());
            } else {
                // An unknown step fails the row instead of being skipped.
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
        QCOMPARE(lockPages.size(), locks);
        QCOMPARE(actions.refreshes, refreshes);
        QCOMPARE(actions.rotations, rotations);
        QCOMPARE(state.pinLockShowing(), showing);
        if (showing) {
            // Only when a lock shows: it must be the top page, covering the window.
            QCOMPARE(m_app->navigator()->top(), lockPages.last()); // covers the window
        }
    }

private:
    // nullopt when the file cannot be opened, so "absent before and after" also compares equal.
    static std::optional<QByteArray> readFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    std::unique_ptr<UiWorld> m_world;
    std::unique_ptr<MainWindow> m_app;
    QList<int> m_exitCodes;
};

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
