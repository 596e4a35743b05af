#include "view/screens/desktop/desktop_splash_screen.h"

#include "app_context.h"
#include "build_settings.h"
#include "controller/pref_keys.h"
#include "data/api/api_client.h"
#include "data/api/endpoints.h"
#include "model/settings_model.h"
#include "utils/app_navigator.h"
#include "utils/icon.h"
#include "utils/log.h"
#include "utils/my_font.h"
#include "view/screens/desktop/desktop_main_screen.h"
#include "view/screens/desktop/placeholder_page.h"
#include "view/screens/desktop/splash_spinner.h"
#include "view/widgets/consent_dialog_prompt.h"
#include "view/widgets/vpn_data_consent.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QVBoxLayout>

#include <QCoroNetworkReply>

namespace {
const QColor splashBackground(0x2F, 0xA8, 0xA0);

QString apiBaseUrl() {
    if (const AppContext* context = AppContext::current(); context && context->apiClient)
        return context->apiClient->apiBaseUrl();
    return QString::fromUtf8(BuildSettings::apiBaseUrl);
}

/// The address as text; the empty text when the answer has none.
QString addressText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return QString();
    return value.toVariant().toString();
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
} // namespace

DesktopSplashScreen::DesktopSplashScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktopSplashScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("DesktopSplashScreen { background-color: %1; }").arg(splashBackground.name()));

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setPixmap(Icon::logo(QStringLiteral("korvanelight"), 100, devicePixelRatioF()));
    logo->setAlignment(Qt::AlignCenter);

    auto* tagline = new QLabel(QStringLiteral("Secure VPN for Desktop"), this);
    tagline->setObjectName(QStringLiteral("splashTagline"));
    tagline->setFont(MyFont::outfitMedium(18));
    tagline->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    tagline->setAlignment(Qt::AlignCenter);
    auto* fade = new QGraphicsOpacityEffect(tagline);
    fade->setOpacity(0.8);
    tagline->setGraphicsEffect(fade);

    auto* spinner = new SplashSpinner(Qt::white, 40, this);
    spinner->setObjectName(QStringLiteral("splashSpinner"));

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(tagline, 0, Qt::AlignHCenter);
    layout->addSpacing(40);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

DesktopSplashScreen::~DesktopSplashScreen() = default;

void DesktopSplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Neither waits for the other: the addresses are only needed by later screens.
    getSettingsData();
    navigateAfterDelay();
}

QCoro::Task<> DesktopSplashScreen::getSettingsData() {
    // A bare request: the API client's headers and time limit do not apply to this public call. The manager
    // lives in this coroutine, so the request may outlive the splash.
    QNetworkAccessManager network;
    const QUrl address(apiBaseUrl() + Endpoint::appSettings);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network.get(QNetworkRequest(address)));
    co_await qCoro(reply.get()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        logEvent("Splash", QStringLiteral("app settings not loaded: status %1").arg(status));
        co_return;
    }
    QString error;
    const std::optional<SettingsModel> model = settingsModelFromJson(QString::fromUtf8(reply->readAll()), &error);
    AppContext* context = AppContext::current();
    if (!model || !context || !context->preferences) {
        logEvent("Splash", QStringLiteral("app settings not read: %1").arg(error));
        co_return;
    }
    const SettingsData settings = model->data.value_or(SettingsData{});
    PreferenceStore& preferences = *context->preferences;
    preferences.write(PrefKey::privacyPolicy, addressText(settings.privacyPolicyUrl));
    preferences.write(PrefKey::termsCondition, addressText(settings.termsAndConditionsUrl));
    preferences.write(PrefKey::contractUrl, addressText(settings.contactUsUrl));
    preferences.write(PrefKey::faqUrl, addressText(settings.faqUrl));
}

QCoro::Task<> DesktopSplashScreen::navigateAfterDelay() {
    QPointer<DesktopSplashScreen> self(this);
    AppContext* context = AppContext::current();
    if (!context || !context->services)
        co_return;
    co_await context->services->clock->sleep(navigationDelay);
    if (!self || m_navigated || !isStillShown())
        co_return;
    if (!VpnDataConsent::hasConsent()) {
        const bool agreed = co_await ConsentDialogPrompt::ensureConsentForClient();
        if (!agreed || !self || !isStillShown())
            co_return;
    }
    m_navigated = true;
    goTo(nextScreen());
}

bool DesktopSplashScreen::isStillShown() const {
    const Navigator* navigator = Navigator::of(this);
    return navigator && navigator->pages().contains(const_cast<DesktopSplashScreen*>(this));
}

QWidget* DesktopSplashScreen::nextScreen() const {
    const PreferenceStore& preferences = *AppContext::current()->preferences;
    const std::optional<QString> token = preferences.textValue(PrefKey::bearerToken);
    if (!token || token->isEmpty()) {
        // Until the sign-in screen is part of the client, a page with its title stands in for it.
        QWidget* login = Navigator::buildRoute(loginRoute);
        return login ? login : new PlaceholderPage(QStringLiteral("Sign in"));
    }
    const bool pinGate = preferences.boolValue(PrefKey::isPinSet).value_or(false) &&
                         preferences.boolValue(PrefKey::isPinEnabled).value_or(false);
    if (!pinGate)
        return new DesktopMainScreen;
    QWidget* pin = Navigator::buildRoute(AppRoute::pinLock, {{QStringLiteral("lockMode"), false}});
    return pin ? pin : new PlaceholderPage(QStringLiteral("PIN"));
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
