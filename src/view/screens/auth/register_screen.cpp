/*
 * Builds the sign-up page and runs its submission. The constructor lays out the fields in one
 * column through addField, which also records each required field with its bare label in
 * m_required. createAccount passes through several checks in order: the acknowledgement, the
 * consent prompt, validateForm (inline errors) and firstFailedCheck (a snack bar). It then sends a
 * RegistrationForm through the auth controller. A rejected form puts the backend's field errors
 * back under the fields. A created account has its answer adopted by the account controller and
 * the users reloaded, and the page is replaced by PIN setup carrying any recovery phrase.
 */
#include "view/screens/auth/register_screen.h"

#include "controller/auth_controller.h"
#include "controller/account_controller.h"
#include "view/theme/theme_controller.h"
#include "view/transition/fade_screen_transition.h"
#include "view/navigation/navigator.h"
#include "core/clock.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/screens/pin/pin_routes.h"
#include "view/widgets/consent_prompt.h"
#include "view/widgets/focus_ring.h"
#include "view/widgets/form_field.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/page_parts.h"
#include "view/widgets/filled_button.h"
#include "view/widgets/scrollable_page_body.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Pause on the injected Clock between reloading the users and opening PIN setup.
constexpr Millis beforePinSetup{100};

// Upper-cases the text, so "Personal Information" shows as "PERSONAL INFORMATION", and tags the
// label with kind "secondary" like the other muted labels on the page.
QLabel* sectionHeader(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text.toUpper(), parent);
    label->setProperty("kind", QStringLiteral("secondary"));
    label->setFont(TextStyles::outfitBold(13));
    return label;
}
} // namespace

CircleToggle::CircleToggle(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    // Checkable, so each click flips isChecked. paintEvent reads that state, and createAccount
    // requires it before submitting.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets Tab reach the toggle; paintEvent then draws the focus ring around it.
    setFocusPolicy(Qt::StrongFocus);
    setFont(TextStyles::outfitMedium(14));
}

QSize CircleToggle::sizeHint() const {
    // Width is the text plus 44 px: the 34 px offset where paintEvent starts the text, and 10 px
    // after it. For text 90 px wide the hint is 134 x 32.
    return QSize(fontMetrics().horizontalAdvance(text()) + 44, 32);
}

void CircleToggle::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), 8);
    // A 20 px square, 6 px from the left and centred vertically: at height 32 its top is at 6.
    const QRectF mark(6, (height() - 20) / 2.0, 20, 20);
    if (isChecked()) {
        painter.drawPixmap(mark.toRect(),
                           Icon::pixmap(QStringLiteral("check_circle"), 20, theme.accent, devicePixelRatioF()));
    } else {
        painter.setPen(QPen(theme.secondaryText, 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by 2 px on each side so the 2 px pen stays inside the square, giving a 16 px ring
        // where the 20 px check icon would be.
        painter.drawEllipse(mark.adjusted(2, 2, -2, -2));
    }
    painter.setPen(theme.text);
    painter.setFont(font());
    // Text starts at x 34, 8 px after the mark's right edge at 26.
    painter.drawText(QRect(34, 0, width() - 34, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Builds the whole page once. Fields are added top to bottom and m_required keeps that order, so
// validateForm marks them in the order they are shown.
RegisterScreen::RegisterScreen(AuthController& auth, AccountController& accountController, ConsentPrompt& consent,
                               Clock& clock, QWidget* parent)
    : PageFrame(Options().withBackButton().withFooter(), parent), m_auth(auth), m_account(accountController),
      m_consent(consent), m_clock(clock), m_logo(new QLabel(content())) {
    setObjectName(QStringLiteral("registerScreen"));
    setBackText(tr("Back"));
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setAlignment(Qt::AlignCenter);
    column()->setSpacing(12);
    column()->addWidget(m_logo);
    column()->addWidget(PageParts::heading(tr("Create Your Account"), content()));
    column()->addWidget(PageParts::subtitle(tr("Join Korvane VPN for private & secure browsing"), content()));
    column()->addSpacing(8);
    column()->addWidget(sectionHeader(tr("Personal Information"), content()));
    // Only display name, username, its confirmation and the two passwords are required. The others
    // get " (Optional)" on their label and never a "required" error.
    m_firstName = addField(QStringLiteral("firstName"), tr("First Name"), tr("First name"), false);
    m_lastName = addField(QStringLiteral("lastName"), tr("Last Name"), tr("Last name"), false);
    m_displayName = addField(QStringLiteral("displayName"), tr("Display Name"), tr("Choose a display name"), true);
    m_email = addField(QStringLiteral("email"), tr("Email"), tr("Email address (optional)"), false);
    m_phone = addField(QStringLiteral("phone"), tr("Phone Number"), tr("Phone number (optional)"), false);
    column()->addSpacing(8);
    column()->addWidget(sectionHeader(tr("Account Credentials"), content()));
    m_userName = addField(QStringLiteral("userName"), tr("Username"), tr("Choose a username"), true);
    m_userNameAgain = addField(QStringLiteral("userNameAgain"), tr("Confirm Username"), tr("Re-enter username"), true);
    m_password = addField(QStringLiteral("password"), tr("Password"), tr("Create a password"), true, true);
    m_passwordAgain =
        addField(QStringLiteral("passwordAgain"), tr("Confirm Password"), tr("Confirm password"), true, true);

    auto* warning = new QFrame(content());
    warning->setProperty("kind", QStringLiteral("dangerBox"));
    auto* warningLayout = new QVBoxLayout(warning);
    warningLayout->setContentsMargins(16, 12, 16, 12);
    auto* warningText = new QLabel(
        tr("Korvane VPN cannot recover forgotten credentials. Keep your Username & Password safe."), warning);
    warningText->setWordWrap(true);
    warningText->setFont(TextStyles::outfitRegular(14));
    warningLayout->addWidget(warningText);
    column()->addSpacing(4);
    column()->addWidget(warning);
    // Unchecked at first; until it is ticked, createAccount stops with a snack bar.
    m_acknowledge = new CircleToggle(tr("I acknowledge"), content());
    m_acknowledge->setObjectName(QStringLiteral("acknowledge"));
    column()->addWidget(m_acknowledge, 0, Qt::AlignLeft);

    m_create = PageParts::mainButton(
        tr("Create Account"), [this] { createAccount(); }, content());
    m_create->setObjectName(QStringLiteral("createAccountButton"));
    column()->addWidget(m_create);
    auto* signIn = PageParts::link(tr("Sign In"), content());
    signIn->setObjectName(QStringLiteral("signIn"));
    connect(signIn, &QToolButton::clicked, this, [this] {
        if (QWidget* focused = focusWidget())
            focused->clearFocus();
        leave();
    });
    auto* account = new QHBoxLayout;
    account->setSpacing(0);
    account->addStretch(1);
    auto* question = new QLabel(tr("Already have an account?  "), content());
    question->setProperty("kind", QStringLiteral("secondary"));
    account->addWidget(question);
    account->addWidget(signIn);
    account->addStretch(1);
    column()->addLayout(account);

    setFirstFocus(m_firstName->edit());
    // Bound to the same createAccount as the button, so the page's main action submits too.
    // createAccount's loading check keeps the two triggers from sending twice.
    setMainAction([this] { createAccount(); });
    // The button shows busy while the auth controller loads. The signal only reports changes, so
    // the next line sets the starting state.
    connect(&m_auth, &AuthController::isLoadingChanged, this, [this] { m_create->setBusy(m_auth.isLoading()); });
    m_create->setBusy(m_auth.isLoading());
}

// The visible label gets " (Optional)" when the field is not required, but m_required keeps the
// bare label, so the error reads e.g. "Username is required". The edit takes objectName and its
// container objectName + "Field", e.g. "email" and "emailField".
FormField* RegisterScreen::addField(const QString& objectName, const QString& label, const QString& hint, bool required,
                                    bool password) {
    auto* field = new FormField(required ? label : label + tr(" (Optional)"), hint,
                                password ? FormField::Kind::password : FormField::Kind::text, content());
    field->setObjectName(objectName + QStringLiteral("Field"));
    field->edit()->setObjectName(objectName);
    if (required)
        m_required.append({field, label});
    column()->addWidget(field);
    return field;
}

void RegisterScreen::applyTheme(const Theme&) {
    // Logo is 48 px, or 38 px when ScrollablePageBody reports a compact height.
    PageParts::showLogo(m_logo, ScrollablePageBody::isCompactHeight(this) ? 38 : 48);
    m_password->applyTheme();
    m_passwordAgain->applyTheme();
}

// First every required field is reset: a blank one (after trimming) gets "<label> is required",
// and a filled one has its error cleared. The rule helper then adds length and format errors only
// to fields without one, so "required" wins over a length message. Every failure, shown or not,
// makes the result false.
bool RegisterScreen::validateForm() {
    bool valid = true;
    for (const auto& [field, label] : m_required) {
        const bool blank = field->text().trimmed().isEmpty();
        field->setError(blank ? tr("%1 is required").arg(label) : QString());
        valid = valid && !blank;
    }
    const auto rule = [&valid](FormField* field, bool broken, const QString& message) {
        if (broken && field->error().isEmpty())
            field->setError(message);
        valid = valid && !broken;
    };
    // maxNameLength is 100, so 101 characters fail; the untrimmed text is counted.
    rule(m_displayName, m_displayName->text().size() > maxNameLength,
         tr("Display name must be 100 characters or less"));
    rule(m_email, !m_email->text().isEmpty() && !AuthController::isEmailValid(m_email->text()),
         tr("Enter a valid email address"));
    // Email is not in m_required, so nothing else clears its error. A valid or emptied address
    // must drop the message left by an earlier attempt.
    if (m_email->text().isEmpty() || AuthController::isEmailValid(m_email->text()))
        m_email->setError(QString());
    rule(m_userName, m_userName->text().size() > maxNameLength, tr("Username must be 100 characters or less"));
    // An empty password is left to its required error; a 5-character one fails against
    // minPasswordLength 6.
    rule(m_password, !m_password->text().isEmpty() && m_password->text().size() < minPasswordLength,
         tr("Password must be at least 6 characters"));
    return valid;
}

// Maps the backend's snake_case keys to fields. A missing key gives an empty value and leaves that
// field alone. Nothing here clears errors, so marks from validateForm stay. The two confirmation
// fields have no key.
void RegisterScreen::showFieldErrors(const QMap<QString, QString>& errors) {
    const std::pair<const char*, FormField*> fields[] = {
        {"first_name", m_firstName}, {"last_name", m_lastName}, {"display_name", m_displayName}, {"email", m_email},
        {"phone", m_phone},          {"username", m_userName},  {"password", m_password},
    };
    for (const auto& [key, field] : fields) {
        const QString error = errors.value(QLatin1String(key));
        if (!error.isEmpty())
            field->setError(error);
    }
}

// All ten conditions are evaluated up front, and the first true one in list order gives the
// message, so order decides which problem is reported. A password "abc" with confirmation "abcd"
// reports the length, not the mismatch. An empty result means all passed; unlike validateForm,
// nothing here is trimmed.
QString RegisterScreen::firstFailedCheck() const {
    const QString email = m_email->text();
    const QString password = m_password->text();
    const QString passwordAgain = m_passwordAgain->text();
    const std::pair<bool, QString> checks[] = {
        {!email.isEmpty() && !AuthController::isEmailValid(email), tr("Enter valid email address!")},
        {m_displayName->text().isEmpty(), tr("Enter display name!")},
        {m_userName->text().isEmpty(), tr("Enter username!")},
        {m_userNameAgain->text().isEmpty(), tr("Confirm your username!")},
        {m_userName->text() != m_userNameAgain->text(), tr("Username does not match!")},
        {password.isEmpty(), tr("Enter password!")},
        {password.size() < minPasswordLength, tr("Password length should be at least 6 characters!")},
        {passwordAgain.isEmpty(), tr("Enter confirm password!")},
        {passwordAgain.size() < minPasswordLength, tr("Password length should be at least 6 characters!")},
        {password != passwordAgain, tr("Password not matched!")},
    };
    for (const auto& [failed, text] : checks) {
        if (failed)
            return text;
    }
    return QString();
}

// Each await can outlive the page. The QPointer is checked after each one, and isOnStack after
// those where the page may have been navigated away from while waiting.
QCoro::Task<> RegisterScreen::createAccount() {
    QPointer<RegisterScreen> self(this);
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // A request already in flight ends this call, so a double press or the main action sends only
    // once.
    if (m_auth.isLoading())
        co_return;
    if (!m_acknowledge->isChecked()) {
        SnackBar::showSnakeBar(this, tr("Acknowledgment Required"),
                               tr("You must acknowledge that you will keep your Username and Password secure "
                                  "before creating an account."));
        co_return;
    }
    // The consent prompt is awaited before any form checks. A refusal, a destroyed page or a page
    // no longer on the stack ends the attempt quietly.
    const bool agreed = co_await m_consent.ensureConsent();
    if (!self || !agreed || !isOnStack())
        co_return;
    if (!validateForm())
        co_return;
    if (const QString failed = firstFailedCheck(); !failed.isEmpty()) {
        SnackBar::showSnakeBar(this, tr("Sign Up Field"), failed);
        co_return;
    }
    const QString firstName = m_firstName->text().trimmed();
    const QString lastName = m_lastName->text().trimmed();
    // The name is first and last name joined and trimmed, so "Ana" and "" give "Ana". Only when
    // both boxes are empty is the display name used.
    const QString name = !m_firstName->text().isEmpty() || !m_lastName->text().isEmpty()
                             ? (firstName + QLatin1Char(' ') + lastName).trimmed()
                             : m_displayName->text().trimmed();
    // A named form: a braced temporary handed straight into the coroutine is destroyed twice by GCC 12.
    RegistrationForm form{name,
                          m_email->text().trimmed(),
                          m_password->text(),
                          m_phone->text().trimmed(),
                          m_displayName->text().trimmed(),
                          firstName,
                          lastName,
                          m_userName->text().trimmed()};
    // The form is moved into the request but the fields keep their text, so a failure leaves the
    // form filled for another try.
    const Outcome<ResponseModel> outcome = co_await m_auth.registration(std::move(form));
    if (!self)
        co_return;
    // A failed Outcome is a request that did not complete; updateError on the controller follows
    // the generic snack bar.
    if (!outcome.succeeded()) {
        SnackBar::showSnakeBar(this, tr("Sign Up"), tr("Something went wrong!"));
        m_auth.updateError();
        co_return;
    }
    const ResponseModel& result = outcome.value();
    // A completed but rejected registration puts its field errors under their fields, with the
    // message defaulting to "Registration failed". Status 409 adds a hint to log in instead.
    if (!result.succeeded) {
        showFieldErrors(result.fieldErrors);
        const QString text = result.message.value_or(tr("Registration failed"));
        if (result.statusCode == 409)
            SnackBar::showSnakeBar(this, tr("Already Registered"), text + tr(" Please login instead."));
        else
            SnackBar::showSnakeBar(this, tr("Sign Up"), text);
        co_return;
    }
    // The response message is handed to the account controller, whose optional result is passed
    // unchanged to PinRoutes::pinSetup.
    const std::optional<QString> recoveryPhrase = m_account.adoptSignInAnswer(result.message.value_or(QString()));
    // Reloads the users, waits beforePinSetup, then opens PIN setup; the page is checked after
    // each wait.
    co_await m_account.getUsers();
    if (!self || !isOnStack())
        co_return;
    co_await m_clock.sleep(beforePinSetup);
    if (!self || !isOnStack())
        co_return;
    // The account exists: this page is done and is replaced, so "Back" can never send the registration again.
    if (Navigator* navigator = Navigator::of(this))
        navigator->open(PinRoutes::pinSetup(recoveryPhrase), FadeScreenTransition(true));
}
