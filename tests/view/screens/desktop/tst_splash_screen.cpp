// The splash screen: the web addresses it copies, and where it goes two seconds after it shows.
#include "coro_test.h"
#include "view/account_pages_world.h"

#include "controller/app_settings_controller.h"
#include "platform/url_launcher.h"
#include "view/screens/desktop/desktop_main_screen.h"
#include "view/screens/desktop/desktop_splash_screen.h"
#include "view/screens/pin/pin_login_screen.h"
#include "view/widgets/consent_dialog.h"
#include "view/widgets/consent_dialog_prompt.h"
#include "view/widgets/modal_dialog.h"
#include "view/widgets/spinner.h"
#include "view/widgets/filled_button.h"

#include <QCheckBox>
#include <QLabel>
#include <QJsonDocument>

namespace {
// The four address preferences that an app-settings answer fills. The two tests on the stale
// answer and on failed requests check every one of them.
const QList<QLatin1StringView> addressKeys{PrefKey::privacyPolicy, PrefKey::termsCondition, PrefKey::contractUrl,
                                           PrefKey::faqUrl};

// Members start in the order they are declared, so settings and consent exist before the splash
// takes them. The splash is made with new. Once pushed it lives on the navigator, and the tests
// that never push it delete it themselves at their end.
struct SplashWorld : AccountPagesWorld {
    AppSettingsController settings{backend.baseUrl(), preferences()};
    ConsentDialogPrompt consent{preferences(), UrlLauncher::current()};
    DesktopSplashScreen* splash = new DesktopSplashScreen(settings, preferences(), *clock, consent);

    // The splash's two-second wait runs on the manual clock, so the tests move the clock forward
    // themselves.
    void showSplash() {
        navigator->push(splash);
        show();
    }
    // Gives the last open dialog if it is a ConsentDialog, and null when no dialog is open or the
    // last one is of another type.
    ConsentDialog* consentDialog() const {
        const QList<ModalDialog*> dialogs = navigator->dialogs();
        return dialogs.isEmpty() ? nullptr : qobject_cast<ConsentDialog*>(dialogs.last());
    }
};
} // namespace

class TestSplashScreen : public QObject {
    Q_OBJECT
private slots:
    // A value that is Undefined means its key is never written. The PIN gate needs a token and
    // both flags true. An empty token routes the same as no token.
    void routesByTokenAndPinFlags_data() {
        QTest::addColumn<QJsonValue>("token");
        QTest::addColumn<QJsonValue>("pinSet");
        QTest::addColumn<QJsonValue>("pinEnabled");
        QTest::addColumn<QString>("screen");
        const QJsonValue absent(QJsonValue::Undefined);
        QTest::newRow("no token") << absent << QJsonValue(true) << QJsonValue(true) << "loginScreen";
        QTest::newRow("empty token") << QJsonValue("") << absent << absent << "loginScreen";
        QTest::newRow("signed in") << QJsonValue("tok") << absent << absent << "desktopMainScreen";
        QTest::newRow("pin set and enabled")
            << QJsonValue("tok") << QJsonValue(true) << QJsonValue(true) << "pinLoginScreen";
        QTest::newRow("pin set, disabled")
            << QJsonValue("tok") << QJsonValue(true) << QJsonValue(false) << "desktopMainScreen";
        QTest::newRow("pin enabled, not set") << QJsonValue("tok") << absent << QJsonValue(true) << "desktopMainScreen";
    }
    // Consent is stored first so that the consent dialog does not hold the route.
    void routesByTokenAndPinFlags() {
        QFETCH(QJsonValue, token);
        QFETCH(QJsonValue, pinSet);
        QFETCH(QJsonValue, pinEnabled);
        QFETCH(QString, screen);
        SplashWorld world;
        world.preferences().write(PrefKey::vpnDataConsentGiven, true);
        const QList<std::pair<QLatin1StringView, QJsonValue>> values{
            {PrefKey::bearerToken, token}, {PrefKey::isPinSet, pinSet}, {PrefKey::isPinEnabled, pinEnabled}};
        // Skipping Undefined values leaves the key absent instead of storing a null.
        for (const auto& [key, value] : values) {
            if (!value.isUndefined())
                world.preferences().write(key, value);
        }
        // The QPointer turns null once the splash object is destroyed after it routes on.
        QPointer<DesktopSplashScreen> splash = world.splash;
        world.showSplash();
        // At 1999 ms the splash is still on top; the 2000th millisecond makes it route.
        // QTRY_VERIFY then waits until the splash object is gone.
        world.clock->advance(Millis(1999));
        QCOMPARE(world.navigator->top(), splash.data());
        world.clock->advance(Millis(1));
        QTRY_VERIFY(!splash);
        // A depth of 1 shows that the next screen replaced the splash instead of stacking on it.
        QCOMPARE(world.navigator->depth(), 1);
        QCOMPARE(world.navigator->top()->objectName(), screen);
        if (screen == QLatin1String("pinLoginScreen"))
            QCOMPARE(qobject_cast<PinLoginScreen*>(world.navigator->top())->mode(), PinLockMode::gate);
    }

    // The refusal line must fit in a wide window and also in a narrow one, where it wraps.
    void aRefusedConsentLeavesTheSplashForGood_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("wide window") << 1000;
        QTest::newRow("narrow window") << 420;
    }
    // No consent is stored, so the dialog opens at 2000 ms. After it is declined, ten more seconds
    // neither route nor reopen the dialog.
    void aRefusedConsentLeavesTheSplashForGood() {
        QFETCH(int, windowWidth);
        SplashWorld world;
        world.preferences().write(PrefKey::bearerToken, "tok");
        world.showSplash();
        world.resizeWindow(windowWidth);
        world.clock->advance(Millis(2000));
        ConsentDialog* dialog = world.consentDialog();
        QVERIFY(dialog);
        dialog->findChild<FilledButton*>(QStringLiteral("consentDecline"))->click();
        QTRY_VERIFY(world.navigator->dialogs().isEmpty());
        world.clock->advance(Millis(10000));
        QCOMPARE(world.navigator->top(), world.splash);
        QVERIFY(!world.splash->hasNavigated());
        QVERIFY(world.navigator->dialogs().isEmpty());
        // The spinner stops and one line says what happens now.
        QVERIFY(!world.splash->findChild<QWidget*>(QStringLiteral("splashSpinner"))->isVisible());
        auto* line = world.splash->findChild<QLabel*>(QStringLiteral("splashConsentRefused"));
        QVERIFY(line->isVisible());
        QVERIFY(line->text().contains(QStringLiteral("consent")));
        QVERIFY(line->text().contains(QStringLiteral("Restart")));
        // The whole text shows, on as many lines as it needs, inside the window.
        QApplication::processEvents();
        // heightForWidth gives the height the label needs at its current width; a smaller height
        // would cut off lines. The message shows the three numbers when the check fails.
        QVERIFY2(line->height() >= line->heightForWidth(line->width()),
                 qPrintable(QStringLiteral("%1 high, %2 needed at %3 wide")
                                .arg(line->height())
                                .arg(line->heightForWidth(line->width()))
                                .arg(line->width())));
        // The label's rectangle, mapped into the window's coordinates, must lie inside the window.
        const QRect inWindow(line->mapTo(&world.window, QPoint(0, 0)), line->size());
        QVERIFY(world.window.rect().contains(inWindow));
    }

    void theSpinnerTurnsOnlyWhileItCanBeSeen() {
        SplashWorld world;
        // Turning animations off again in the destructor keeps them off for the next tests, also
        // when a failed check returns early.
        struct AnimationsOn {
            AnimationsOn() { Animations::setEnabled(true); }
            ~AnimationsOn() { Animations::setEnabled(false); }
        } animationsOn;
        world.showSplash();
        auto* spinner = world.splash->findChild<Spinner*>(QStringLiteral("splashSpinner"));
        QVERIFY(spinner->isTurning());

        world.window.showMinimized();
        QVERIFY(!spinner->isTurning());
        world.window.showNormal();
        QVERIFY(spinner->isTurning());
        world.window.hide();
        QVERIFY(!spinner->isTurning());
        world.window.show();
        QVERIFY(spinner->isTurning());

        // Behind the consent dialog it stands still.
        world.clock->advance(Millis(2000));
        QVERIFY(world.consentDialog());
        QVERIFY(!spinner->isTurning());
    }

    // The checkbox must be ticked before Agree. No token is stored, so the splash goes on to the
    // login screen, and the consent is saved as true.
    void anAgreedConsentGoesOn() {
        SplashWorld world;
        world.showSplash();
        world.clock->advance(Millis(2000));
        ConsentDialog* dialog = world.consentDialog();
        QVERIFY(dialog);
        dialog->findChild<QCheckBox*>(QStringLiteral("consentCheckbox"))->click();
        dialog->findChild<FilledButton*>(QStringLiteral("consentAgree"))->click();
        QTRY_COMPARE(world.navigator->top()->objectName(), QStringLiteral("loginScreen"));
        QCOMPARE(world.preferences().boolValue(PrefKey::vpnDataConsentGiven), std::optional<bool>(true));
    }

    // The expected addresses come straight from the backend's own app-settings data. The request
    // must go out without an authorization header. The splash was never pushed, so the test
    // deletes it.
    void copiesTheFourAddresses() {
        SplashWorld world;
        const QJsonObject settings =
            world.backend.call("GET", QStringLiteral("api/app-settings")).json().value("data").toObject();
        QVERIFY(!settings.isEmpty());
        QVERIFY(runTask(world.settings.getSettingsData()));
        QCOMPARE(world.preferences().textValue(PrefKey::privacyPolicy),
                 settings.value("privacy_policy_url").toString());
        QCOMPARE(world.preferences().textValue(PrefKey::termsCondition),
                 settings.value("terms_and_conditions_url").toString());
        QCOMPARE(world.preferences().textValue(PrefKey::contractUrl), settings.value("contact_us_url").toString());
        QCOMPARE(world.preferences().textValue(PrefKey::faqUrl), settings.value("faq_url").toString());
        // value() gives an empty QByteArray for a missing header, so this passes when the header
        // is absent or empty.
        QCOMPARE(world.backend.service().requests().last().headers.value("authorization"), QByteArray());
        delete world.splash;
    }

    // The controller is deleted while its request is still running. The task runs on to its end,
    // and its answer must leave all four addresses unwritten.
    void anAnswerAfterTheControllerHasGoneWritesNothing() {
        SplashWorld world;
        auto* settings = new AppSettingsController(world.backend.baseUrl(), world.preferences());
        QCoro::Task<> request = settings->getSettingsData();
        delete settings;
        QVERIFY(runTask(std::move(request)));
        for (const QLatin1StringView key : addressKeys)
            QCOMPARE(world.preferences().textValue(key), std::nullopt);
        delete world.splash;
    }

    void keepsTheAddressesWhenTheRequestFails_data() {
        QTest::addColumn<demo::Fault>("fault");
        // A server error, a 200 whose body is not JSON, and a dropped connection.
        QTest::newRow("server error") << demo::Fault::answer(500, R"({"message":"down"})");
        QTest::newRow("not JSON") << demo::Fault::answer(200, "<html>");
        QTest::newRow("dropped") << demo::Fault::dropConnection();
    }
    // Earlier values are stored first. After each failure every one of them must still be there
    // unchanged.
    void keepsTheAddressesWhenTheRequestFails() {
        QFETCH(demo::Fault, fault);
        SplashWorld world;
        for (const QLatin1StringView key : addressKeys)
            world.preferences().write(key, QStringLiteral("https://earlier.example/") + key);
        world.backend.service().setFault(QStringLiteral("api/app-settings"), fault);
        QVERIFY(runTask(world.settings.getSettingsData()));
        for (const QLatin1StringView key : addressKeys)
            QCOMPARE(world.preferences().textValue(key), QStringLiteral("https://earlier.example/") + key);
        delete world.splash;
    }
};

QTEST_MAIN(TestSplashScreen)
#include "tst_splash_screen.moc"
