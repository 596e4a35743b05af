// The connection side's consent question and snack bars, answered by the main window.
#include "fake_platform.h"

#include "controller/app_context.h"
#include "storage/pref_keys.h"
#include "coro_test.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/window_connection_ui.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {
// Installs an app context with fake data protection and a preference file in a temporary folder
// for the duration of one test. folder is declared before app, so it is destroyed after app and
// still exists while the preferences close.
struct Context {
    QTemporaryDir folder;
    AppContext app;
    Context() {
        app.services = std::make_unique<PlatformServices>();
        app.services->protection = std::make_unique<FakeDataProtection>();
        app.preferences = std::make_unique<PreferenceStore>(folder.filePath(QStringLiteral("preferences.json")),
                                                            *app.services->protection);
        app.preferences->open();
        AppContext::setCurrent(&app);
    }
    ~Context() { AppContext::setCurrent(nullptr); }
};
} // namespace

class TestWindowConnectionUi : public QObject {
    Q_OBJECT
private slots:
    void consentIsAskedOverAVisibleWindow_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("agreed") << true;
        QTest::newRow("declined") << false;
    }
    // Over a shown window with no stored consent, exactly one consent dialog opens, and
    // ensureConsent returns the queued answer.
    void consentIsAskedOverAVisibleWindow() {
        QFETCH(bool, answer);
        Context context;
        QWidget window;
        window.show();
        WindowConnectionUi ui(&window);
        DialogService::instance().queueAnswer(answer);
        // runTask drives the coroutine to completion and yields its result.
        QCOMPARE(runTask(ui.ensureConsent()), std::optional<bool>(answer));
        QCOMPARE(DialogService::instance().opened(), QStringList{QStringLiteral("consentDialog")});
    }

    void storedConsentOrNoWindowAsksNothing() {
        Context context;
        QWidget hidden;
        WindowConnectionUi withoutWindow(&hidden);
        // With a hidden window no dialog can be shown, and the answer is true.
        QCOMPARE(runTask(withoutWindow.ensureConsent()), std::optional<bool>(true));
        context.app.preferences->write(PrefKey::vpnDataConsentGiven, true);
        QWidget window;
        window.show();
        WindowConnectionUi ui(&window);
        QCOMPARE(runTask(ui.ensureConsent()), std::optional<bool>(true));
        // Neither the hidden window nor the stored consent opened any dialog.
        QVERIFY(DialogService::instance().opened().isEmpty());
    }

    void snackBarsAppearOnTheWindow() {
        Context context;
        QWidget window;
        window.resize(1000, 720);
        window.show();
        WindowConnectionUi ui(&window);
        ui.showSnackBar(QStringLiteral("Info"), QStringLiteral("Select a Location"), Millis(3000));
        QVERIFY(SnackBar::current(&window));
    }

    void aMessageWhileHiddenWaitsForTheWindow_data() {
        QTest::addColumn<bool>("connectedMeanwhile");
        QTest::addColumn<QString>("shownOnReturn");
        QTest::newRow("still news") << false << QStringLiteral("Could not start the VPN tunnel.");
        QTest::newRow("the connection came up since") << true << QString();
    }
    // While the window is hidden, a new message replaces the one waiting, and nothing is shown. On
    // show, only the later message appears, unless dropWaitingMessage() discarded it first.
    void aMessageWhileHiddenWaitsForTheWindow() {
        QFETCH(bool, connectedMeanwhile);
        QFETCH(QString, shownOnReturn);
        Context context;
        QWidget window;
        window.resize(1000, 720);
        WindowConnectionUi ui(&window);
        ui.showSnackBar(QStringLiteral("Info"), QStringLiteral("An older message"), Millis(3000));
        ui.showSnackBar(QStringLiteral("Connection failed"), QStringLiteral("Could not start the VPN tunnel."),
                        Millis(5000));
        QVERIFY(!SnackBar::current(&window));
        if (connectedMeanwhile)
            ui.dropWaitingMessage();
        window.show();
        // The waiting message appears after the show event is handled, so the test lets the event
        // loop run briefly.
        QTest::qWait(50);
        SnackBar* shown = SnackBar::current(&window);
        QCOMPARE(shown ? shown->message() : QString(), shownOnReturn);
        // Shown once: hiding and showing again brings nothing back.
        if (shown)
            shown->dismiss();
        window.hide();
        window.show();
        QTest::qWait(50);
        // Showing again must not bring back a message; only no bar or the same dismissed bar is
        // accepted.
        QVERIFY(!SnackBar::current(&window) || SnackBar::current(&window) == shown);
    }
};

QTEST_MAIN(TestWindowConnectionUi)
#include "tst_window_connection_ui.moc"
