#include "view/screens/desktop/desktop_splash_screen.h"

#include "controller/app_settings_controller.h"
#include "controller/pref_keys.h"
#include "controller/preference_store.h"
#include "controller/theme_controller.h"
#include "utils/app_navigator.h"
#include "utils/clock.h"
#include "utils/detached_task.h"
#include "utils/icon.h"
#include "utils/my_font.h"
#include "view/screens/auth/auth_routes.h"
#include "view/screens/desktop/desktop_routes.h"
#include "view/screens/desktop/splash_spinner.h"
#include "view/screens/pin/pin_routes.h"
#include "view/widgets/consent_prompt.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

DesktopSplashScreen::DesktopSplashScreen(AppSettingsController& settings, PreferenceStore& preferences, Clock& clock,
                                         ConsentPrompt& consent, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_preferences(preferences), m_clock(clock), m_consent(consent),
      m_spinner(new SplashSpinner(40, this)), m_refusedLine(new QLabel(this)) {
    setObjectName(QStringLiteral("desktopSplashScreen"));
    setProperty("kind", QStringLiteral("splash"));
    setAttribute(Qt::WA_StyledBackground);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setPixmap(Icon::logo(QStringLiteral("korvanelight"), 100, devicePixelRatioF()));
    logo->setAlignment(Qt::AlignCenter);

    auto* tagline = new QLabel(tr("Secure VPN for Desktop"), this);
    tagline->setObjectName(QStringLiteral("splashTagline"));
    tagline->setProperty("kind", QStringLiteral("onSplash"));
    tagline->setFont(MyFont::outfitMedium(18));
    tagline->setAlignment(Qt::AlignCenter);
    auto* fade = new QGraphicsOpacityEffect(tagline);
    fade->setOpacity(0.8);
    tagline->setGraphicsEffect(fade);

    m_spinner->setObjectName(QStringLiteral("splashSpinner"));

    m_refusedLine->setObjectName(QStringLiteral("splashConsentRefused"));
    m_refusedLine->setProperty("kind", QStringLiteral("onSplash"));
    m_refusedLine->setFont(MyFont::outfitMedium(15));
    m_refusedLine->setAlignment(Qt::AlignCenter);
    m_refusedLine->setWordWrap(true);
    m_refusedLine->setMaximumWidth(520);
    m_refusedLine->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(tagline, 0, Qt::AlignHCenter);
    layout->addSpacing(40);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_refusedLine, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

DesktopSplashScreen::~DesktopSplashScreen() = default;

void DesktopSplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Neither waits for the other: the addresses are only needed by later screens.
    startDetached("Splash", m_settings.getSettingsData());
    navigateAfterDelay();
}

QCoro::Task<> DesktopSplashScreen::navigateAfterDelay() {
    QPointer<DesktopSplashScreen> self(this);
    co_await m_clock.sleep(navigationDelay);
    if (!self || m_navigated || !isStillShown())
        co_return;
    const bool agreed = co_await m_consent.ensureConsent();
    if (!self || !isStillShown())
        co_return;
    if (!agreed) {
        showConsentRefused();
        co_return;
    }
    m_navigated = true;
    goTo(nextScreen());
}

void DesktopSplashScreen::showConsentRefused() {
    m_spinner->hide();
    m_refusedLine->setText(tr("KorvaneVPN needs your consent to the data collection to continue. "
                              "Restart the app to be asked again."));
    m_refusedLine->show();
}

bool DesktopSplashScreen::isStillShown() const {
    const Navigator* navigator = Navigator::of(this);
    return navigator && navigator->pages().contains(const_cast<DesktopSplashScreen*>(this));
}

QWidget* DesktopSplashScreen::nextScreen() const {
    const std::optional<QString> token = m_preferences.textValue(PrefKey::bearerToken);
    if (!token || token->isEmpty())
        return AuthRoutes::login();
    const bool pinGate = m_preferences.boolValue(PrefKey::isPinSet).value_or(false) &&
                         m_preferences.boolValue(PrefKey::isPinEnabled).value_or(false);
    return pinGate ? PinRoutes::pinLock(PinLockMode::gate) : DesktopRoutes::mainScreen();
}

void DesktopSplashScreen::goTo(QWidget* page) {
    Navigator* navigator = Navigator::of(this);
    if (navigator->top() == this) {
        navigator->replace(page);
        return;
    }
    navigator->push(page);
    navigator->remove(this);
}
