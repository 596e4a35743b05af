/*
 * Runs the splash's one-time start. On the first show it starts the settings fetch and, after the
 * delay, the consent check and the single move onward. After every await the coroutine checks
 * again that the widget still exists and is still on the navigator's stack. m_started stops later
 * show events from starting it again, and m_navigated stops a second navigation. Once the refused
 * line has text, its size is set by hand on each resize.
 */
#include "view/screens/desktop/desktop_splash_screen.h"

#include "controller/app_settings_controller.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "view/theme/theme_controller.h"
#include "view/navigation/navigator.h"
#include "core/clock.h"
#include "core/detached_task.h"
#include "view/style/text_styles.h"
#include "view/screens/auth/auth_routes.h"
#include "view/screens/desktop/desktop_routes.h"
#include "view/screens/pin/pin_routes.h"
#include "view/widgets/consent_prompt.h"
#include "view/widgets/spinner.h"

#include <QLabel>
#include <QPointer>

DesktopSplashScreen::DesktopSplashScreen(AppSettingsController& settings, PreferenceStore& preferences, Clock& clock,
                                         ConsentPrompt& consent, QWidget* parent)
    : SplashBrand(parent), m_settings(settings), m_preferences(preferences), m_clock(clock), m_consent(consent),
      m_refusedLine(new QLabel(this)) {
    setObjectName(QStringLiteral("desktopSplashScreen"));

    m_refusedLine->setObjectName(QStringLiteral("splashConsentRefused"));
    m_refusedLine->setProperty("kind", QStringLiteral("onSplash"));
    m_refusedLine->setFont(TextStyles::outfitMedium(15));
    m_refusedLine->setAlignment(Qt::AlignCenter);
    m_refusedLine->setWordWrap(true);
    m_refusedLine->hide();
    addBelowSpinner(m_refusedLine);
}

DesktopSplashScreen::~DesktopSplashScreen() = default;

void DesktopSplashScreen::resizeEvent(QResizeEvent* event) {
    SplashBrand::resizeEvent(event);
    fitRefusedLine();
}

void DesktopSplashScreen::fitRefusedLine() {
    // The layout would give a wrapped line the height of its preferred width, not of the width it gets, and cut
    // the last lines off: both are set here, from the room the window has and the text.
    if (m_refusedLine->text().isEmpty())
        return; // nothing to say yet, and no height to give
    // A 400-wide window gives min(520, 400 - 48) = 352. A 30-wide one gives -18, which is raised
    // to 1 so the size never goes negative.
    const int lineWidth = qMax(1, qMin(refusedLineWidth, width() - 2 * refusedLineMargin));
    m_refusedLine->setFixedSize(lineWidth, m_refusedLine->heightForWidth(lineWidth));
}

void DesktopSplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // showEvent runs again on every re-show, for example after a restore; the flag makes the start
    // happen once.
    if (m_started)
        return;
    m_started = true;
    // Neither waits for the other: the addresses are only needed by later screens.
    startDetached("Splash", m_settings.getSettingsData());
    navigateAfterDelay();
}

QCoro::Task<> DesktopSplashScreen::navigateAfterDelay() {
    // The coroutine resumes after the sleep and after the consent prompt, and by then the widget
    // may have been deleted; self turns null when that happens.
    QPointer<DesktopSplashScreen> self(this);
    co_await m_clock.sleep(navigationDelay);
    // navigateAfterDelay is public and could run twice; m_navigated makes the second run stop
    // here.
    if (!self || m_navigated || !isStillShown())
        co_return;
    // The prompt can stay open for any length of time, so every check is repeated once it returns.
    const bool agreed = co_await m_consent.ensureConsent();
    if (!self || !isStillShown())
        co_return;
    if (!agreed) {
        // m_navigated stays false and nothing else asks again, so the splash stays as it is for
        // the rest of the run.
        showConsentRefused();
        co_return;
    }
    // Set before goTo, so any run that resumes later stops at the check above.
    m_navigated = true;
    goTo(nextScreen());
}

void DesktopSplashScreen::showConsentRefused() {
    // The spinner is hidden so the screen no longer looks as if it were loading.
    spinner()->hide();
    m_refusedLine->setText(tr("KorvaneVPN needs your consent to the data collection to continue. "
                              "Restart the app to be asked again."));
    fitRefusedLine();
    m_refusedLine->show();
}

bool DesktopSplashScreen::isStillShown() const {
    const Navigator* navigator = Navigator::of(this);
    // const_cast only lets the const this be compared against the page list. A missing navigator
    // counts as not shown.
    return navigator && navigator->pages().contains(const_cast<DesktopSplashScreen*>(this));
}

QWidget* DesktopSplashScreen::nextScreen() const {
    const std::optional<QString> token = m_preferences.textValue(PrefKey::bearerToken);
    // A missing or empty stored token both lead to sign-in.
    if (!token || token->isEmpty())
        return AuthRoutes::login();
    // Both flags must be true, and a flag that was never stored counts as false.
    const bool pinGate = m_preferences.boolValue(PrefKey::isPinSet).value_or(false) &&
                         m_preferences.boolValue(PrefKey::isPinEnabled).value_or(false);
    return pinGate ? PinRoutes::pinLock(PinLockMode::gate) : DesktopRoutes::mainScreen();
}

void DesktopSplashScreen::goTo(QWidget* page) {
    Navigator* navigator = Navigator::of(this);
    // goTo relies on isStillShown having just found a navigator. When another page sits above the
    // splash, the new page is pushed on top and the splash is taken out from below.
    if (navigator->top() == this) {
        navigator->replace(page);
        return;
    }
    navigator->push(page);
    navigator->remove(this);
}
