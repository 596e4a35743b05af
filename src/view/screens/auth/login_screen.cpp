/*
 * Builds the sign-in form and runs the sign-in as a coroutine. It checks both fields, sets a local
 * busy flag, asks for consent and calls the auth controller. It then hands the answer to the
 * account controller, loads the users and replaces the whole stack with the PIN gate. The button
 * shows busy while either the local flag or the controller's loading state is set, and after each
 * await the page checks that it still exists.
 */
#include "view/screens/auth/login_screen.h"

#include "controller/auth_controller.h"
#include "controller/account_controller.h"
#include "view/transition/fade_screen_transition.h"
#include "view/transition/rtl_screen_transition.h"
#include "view/navigation/navigator.h"
#include "view/screens/auth/auth_routes.h"
#include "view/screens/pin/pin_routes.h"
#include "view/widgets/consent_prompt.h"
#include "view/widgets/form_field.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/page_parts.h"
#include "view/widgets/filled_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int logoHeight = 60;
}

LoginScreen::LoginScreen(AuthController& auth, AccountController& accountController, ConsentPrompt& consent,
                         QWidget* parent)
    : PageFrame(Options().withFooter(), parent), m_auth(auth), m_account(accountController), m_consent(consent),
      m_logo(new QLabel(content())),
      m_userName(new FormField(tr("Username"), tr("Enter your username"), FormField::Kind::text, content())),
      m_password(new FormField(tr("Password"), tr("Enter your password"), FormField::Kind::password, content())),
      m_signIn(PageParts::mainButton(
          tr("Sign In"), [this] { signIn(); }, content())) {
    setObjectName(QStringLiteral("loginScreen"));
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setAlignment(Qt::AlignCenter);
    m_userName->setObjectName(QStringLiteral("userNameField"));
    m_userName->edit()->setObjectName(QStringLiteral("userName"));
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->edit()->setObjectName(QStringLiteral("password"));
    m_signIn->setObjectName(QStringLiteral("signInButton"));

    QToolButton* forgot = PageParts::link(tr("Forgot Password?"), content());
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    // Password reset slides in from the side over this page, while sign-up fades in instead.
    connect(forgot, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->open(AuthRoutes::resetPassword(), RtLScreenTransition());
    });
    QToolButton* signUp = PageParts::link(tr("Sign Up"), content());
    signUp->setObjectName(QStringLiteral("signUp"));
    connect(signUp, &QToolButton::clicked, this, [this] {
        if (QWidget* focused = focusWidget())
            focused->clearFocus();
        if (Navigator* navigator = Navigator::of(this))
            navigator->open(AuthRoutes::registration(), FadeScreenTransition(false));
    });

    column()->setSpacing(14);
    column()->addWidget(m_logo);
    column()->addWidget(PageParts::heading(tr("Welcome Back"), content()));
    column()->addWidget(PageParts::subtitle(tr("Sign in to continue to Korvane VPN"), content()));
    column()->addSpacing(10);
    column()->addWidget(m_userName);
    column()->addWidget(m_password);
    column()->addWidget(forgot, 0, Qt::AlignRight);
    column()->addWidget(m_signIn);
    auto* account = new QHBoxLayout;
    account->setSpacing(0);
    account->addStretch(1);
    auto* question = new QLabel(tr("Don't have an account? "), content());
    question->setProperty("kind", QStringLiteral("secondary"));
    account->addWidget(question);
    account->addWidget(signUp);
    account->addStretch(1);
    column()->addLayout(account);

    setFirstFocus(m_userName->edit());
    // The frame's main action runs the same sign-in as the button.
    setMainAction([this] { signIn(); });
    connect(&m_auth, &AuthController::isLoadingChanged, this, &LoginScreen::updateBusy);
    updateBusy();
}

void LoginScreen::applyTheme(const Theme&) {
    PageParts::showLogo(m_logo, logoHeight);
    m_password->applyTheme();
}

void LoginScreen::updateBusy() {
    // The button is busy if this page has a sign-in in flight or if the controller reports loading
    // for any caller.
    m_signIn->setBusy(m_busy || m_auth.isLoading());
}

QCoro::Task<> LoginScreen::signIn() {
    QPointer<LoginScreen> self(this);
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // Fields are checked in order and only the first empty one is reported; nothing is sent.
    if (m_userName->text().isEmpty()) {
        SnackBar::showSnakeBar(this, tr("Sign In"), tr("Enter your username!"));
        co_return;
    }
    if (m_password->text().isEmpty()) {
        SnackBar::showSnakeBar(this, tr("Sign In"), tr("Enter your password!"));
        co_return;
    }
    // A press while a sign-in runs returns here without a second request.
    if (m_busy)
        co_return;
    // The flag is set before the consent prompt, so the button is busy while the prompt is open
    // too.
    m_busy = true;
    updateBusy();
    const bool agreed = co_await m_consent.ensureConsent();
    // The page can be closed during the await; self then turns null and nothing of this page is
    // touched.
    if (!self)
        co_return;
    if (!agreed) {
        m_busy = false;
        updateBusy();
        co_return;
    }
    // The user name is trimmed, while the password is sent exactly as typed.
    QString userName = m_userName->text().trimmed();
    QString password = m_password->text();
    const ResponseModel result = co_await m_auth.login(std::move(userName), std::move(password));
    if (!self)
        co_return;
    if (!result.succeeded) {
        m_busy = false;
        updateBusy();
        SnackBar::showSnakeBar(this, tr("Sign In"), result.message.value_or(QString()));
        co_return;
    }
    // On success the message carries the sign-in answer, which the account controller takes before
    // loading the user list.
    m_account.adoptSignInAnswer(result.message.value_or(QString()));
    co_await m_account.getUsers();
    // If the page was closed or taken off the navigator stack in the meantime, it does not
    // navigate.
    if (!self || !isOnStack())
        co_return;
    m_busy = false;
    if (Navigator* navigator = Navigator::of(this))
        navigator->replaceAll(PinRoutes::pinLock(PinLockMode::gate));
}
