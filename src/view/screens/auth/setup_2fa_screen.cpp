/*
 * Runs the two-factor setup page as three stacked states: a spinner, an error with Retry, and the
 * setup with QR code, grouped secret key and code entry. The constructor pauses the app lock and
 * starts _setup2fa detached. Its result either fills the setup state through showSetup or shows
 * the error, and retry returns to the spinner and starts it again. A completed code runs
 * _verifyCode, which on acceptance ends the lock pause, awaits the refreshUser callback and calls
 * openMainWindow. The lock pause is also ended on back and in the destructor.
 */
#include "view/screens/auth/setup_2fa_screen.h"

#include "controller/two_factor_controller.h"
#include "view/theme/theme_controller.h"
#include "platform/clipboard_guard.h"
#include "core/detached_task.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/spinner.h"
#include "view/widgets/code_field.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/filled_button.h"
#include "view/widgets/qr_code_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {
// Indices into m_states in the order the constructor adds the pages, so changing one means
// changing that order.
enum StateIndex { loadingState = 0, errorState = 1, setupState = 2 };

/// "JBSWY3DPEHPK3PXP" as "JBSW Y3DP EHPK 3PXP": how authenticator apps show a key, and easy to copy by eye.
QString groupsOfFour(const QString& secret) {
    // Groups are taken from the front, so the last may be shorter: "ABCDEFGHIJ" gives "ABCD EFGH
    // IJ". An empty secret gives an empty string.
    QStringList groups;
    for (qsizetype at = 0; at < secret.size(); at += 4)
        groups << secret.mid(at, 4);
    return groups.join(QLatin1Char(' '));
}

// Word-wrapped by default, with the kind property set only when one is given.
QLabel* textLabel(const QString& text, const QFont& font, QWidget* parent, const char* kind = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    if (kind)
        label->setProperty("kind", QString::fromLatin1(kind));
    return label;
}
} // namespace

Setup2FAScreen::Setup2FAScreen(TwoFactorController& twoFactor, std::function<QCoro::Task<>()> refreshUser,
                               ClipboardGuard& clipboard, AppLockPause lockPause, std::function<void()> openMainWindow,
                               QWidget* parent)
    : PageFrame(Options().withBackButton().withFooter(), parent), m_twoFactor(twoFactor),
      m_refreshUser(std::move(refreshUser)), m_clipboard(clipboard), m_lockPause(lockPause),
      m_openMainWindow(std::move(openMainWindow)) {
    setObjectName(QStringLiteral("setup2faScreen"));
    setAccessibleName(tr("Two-Factor Authentication"));
    setBackText(tr("Back"));
    // Paused for as long as the page lives; the back action ends it before leaving.
    m_lockPause.begin();
    setBackAction([this] {
        m_lockPause.end();
        leave();
    });

    m_states = new QStackedWidget(content());
    m_states->addWidget(Spinner::centredOnPage(36, QStringLiteral("setupLoading"), m_states));
    m_states->addWidget(buildError());
    m_states->addWidget(buildSetup());
    column()->addWidget(m_states);

    // Started with startDetached and not awaited; the spinner, added first, shows meanwhile.
    startDetached("2FA", _setup2fa());
}

Setup2FAScreen::~Setup2FAScreen() {
    // Leaving by any way (back, the main window replacing the stack) gives the app lock back.
    m_lockPause.end();
}

QWidget* Setup2FAScreen::buildError() {
    auto* page = new QWidget(m_states);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    // Stretches above and below keep the icon, message and Retry centred vertically.
    layout->addStretch();
    m_errorIcon = new QLabel(page);
    layout->addWidget(m_errorIcon, 0, Qt::AlignCenter);
    m_error = textLabel(QString(), TextStyles::outfitMedium(15), page);
    m_error->setObjectName(QStringLiteral("setupError"));
    m_error->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_error);
    // No colour is given here; applyTheme sets the colours of Retry and Copy.
    m_retry = new FilledButton(
        tr("Retry"), QColor(), [this] { retry(); }, page);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    m_retry->setMinimumWidth(140);
    layout->addWidget(m_retry, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

QWidget* Setup2FAScreen::buildSetup() {
    auto* page = new QWidget(m_states);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_titleIcon = new QLabel(page);
    titleRow->addStretch();
    titleRow->addWidget(m_titleIcon);
    auto* title = textLabel(tr("Set Up Two-Factor Authentication"), TextStyles::outfitBold(20), page);
    title->setWordWrap(false);
    titleRow->addWidget(title);
    titleRow->addStretch();
    layout->addLayout(titleRow);
    auto* intro = textLabel(tr("Scan the QR code or enter the key in your authenticator app"),
                            TextStyles::outfitRegular(14), page, "secondary");
    intro->setAlignment(Qt::AlignCenter);
    layout->addWidget(intro);

    m_qrCode = new QrCodeView(page);
    layout->addWidget(m_qrCode, 0, Qt::AlignCenter);

    auto* secretBox = new QWidget(page);
    secretBox->setProperty("kind", QStringLiteral("card"));
    auto* secretLayout = new QHBoxLayout(secretBox);
    secretLayout->setContentsMargins(14, 10, 10, 10);
    auto* secretColumn = new QVBoxLayout;
    secretColumn->setSpacing(2);
    secretColumn->addWidget(textLabel(tr("SECRET KEY"), TextStyles::outfitMedium(11), secretBox, "secondary"));
    m_secretText = textLabel(QString(), TextStyles::outfitBold(15), secretBox);
    m_secretText->setObjectName(QStringLiteral("secretKey"));
    // Selectable, so the key can also be copied by hand.
    m_secretText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The whole key must be readable for typing it into an authenticator: it wraps between groups of four.
    m_secretText->setWordWrap(true);
    secretColumn->addWidget(m_secretText);
    secretLayout->addLayout(secretColumn, 1);
    m_copy = new FilledButton(
        tr("Copy"), QColor(),
        [this] {
            // Copies m_secret as received, without the spaces groupsOfFour adds for display.
            m_clipboard.copySecret(m_secret);
            SnackBar::showSuccessSnakeBar(this, tr("Copied"), tr("Secret key copied."));
        },
        secretBox);
    m_copy->setObjectName(QStringLiteral("copySecretButton"));
    m_copy->setVerticalPadding(8);
    secretLayout->addWidget(m_copy, 0, Qt::AlignVCenter);
    layout->addWidget(secretBox);

    layout->addSpacing(6);
    auto* codeTitle = textLabel(tr("ENTER VERIFICATION CODE"), TextStyles::outfitMedium(12), page, "secondary");
    codeTitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(codeTitle);
    auto* codeHint =
        textLabel(tr("Enter the 6-digit code from your authenticator app"), TextStyles::outfitRegular(13), page);
    codeHint->setAlignment(Qt::AlignCenter);
    layout->addWidget(codeHint);
    m_code = new CodeField(page);
    connect(m_code, &CodeField::completed, this,
            [this](const QString& code) { startDetached("2FA", _verifyCode(code)); });
    layout->addWidget(m_code, 0, Qt::AlignCenter);
    // Hidden until a verification is in flight.
    m_verifyingSpinner = new Spinner(18, &Theme::accent, page);
    m_verifyingSpinner->setObjectName(QStringLiteral("verifyingSpinner"));
    m_verifyingSpinner->setVisible(false);
    layout->addWidget(m_verifyingSpinner, 0, Qt::AlignCenter);
    return page;
}

QCoro::Task<> Setup2FAScreen::_setup2fa() {
    QPointer<Setup2FAScreen> self(this);
    const Outcome<QJsonObject> outcome = co_await m_twoFactor.setup2fa();
    // The page may be destroyed while the request runs, as on back, and nothing is touched then.
    if (!self)
        co_return;
    // Any failure gives the same message; Retry starts over.
    if (!outcome.succeeded()) {
        m_error->setText(tr("Failed to setup 2FA. Please try again."));
        m_states->setCurrentIndex(errorState);
        co_return;
    }
    // "account_name" is not shown: the key URI already names the account for the authenticator app.
    showSetup(outcome.value().value(QStringLiteral("secret")).toString(),
              outcome.value().value(QStringLiteral("otpauth_url")).toString());
}

void Setup2FAScreen::showSetup(const QString& secret, const QString& keyUri) {
    m_secret = secret;
    m_secretText->setText(groupsOfFour(secret));
    m_qrCode->setText(keyUri);
    // The QR view is hidden when it reports no code for the URI, leaving only the key text.
    m_qrCode->setVisible(m_qrCode->hasCode());
    // Sized before the state shows, since resizeEvent handles only later resizes.
    placeQrCode();
    m_states->setCurrentIndex(setupState);
    // The code field becomes the page's first focus and takes focus now.
    setFirstFocus(m_code);
    m_code->setFocus(Qt::OtherFocusReason);
}

// Clears the old message and shows the spinner before requesting again.
void Setup2FAScreen::retry() {
    m_error->clear();
    m_states->setCurrentIndex(loadingState);
    startDetached("2FA", _setup2fa());
}

QCoro::Task<> Setup2FAScreen::_verifyCode(QString code) {
    // Set before the await, so a second completion arriving meanwhile returns at once.
    if (m_verifying)
        co_return;
    m_verifying = true;
    m_verifyingSpinner->setVisible(true);
    QPointer<Setup2FAScreen> self(this);
    bool accepted = false;
    bool failed = false;
    // A thrown exception marks a failed request, as distinct from a rejected code, and gets the
    // connection message.
    try {
        accepted = co_await m_twoFactor.verify2fa(code);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self)
        co_return;
    // On acceptance m_verifying and the spinner stay on, so nothing more is sent while the user is
    // refreshed and the main window opens.
    if (accepted) {
        m_lockPause.end();
        co_await m_refreshUser();
        if (!self)
            co_return;
        SnackBar::showSuccessSnakeBar(this, tr("2FA Enabled"), tr("2FA has been set up successfully."));
        m_openMainWindow();
        co_return;
    }
    // A rejected or failed code clears the field for another try.
    m_verifying = false;
    m_verifyingSpinner->setVisible(false);
    m_code->clear();
    if (failed)
        SnackBar::showErrorSnakeBar(this, tr("Error"), tr("Could not verify code. Check connection."));
    else
        SnackBar::showErrorSnakeBar(this, tr("Invalid Code"), tr("The code you entered is incorrect. Try again."));
}

void Setup2FAScreen::placeQrCode() {
    // The code takes what the window's height leaves, within what a phone camera reads comfortably.
    const int side = std::clamp(height() - 380, 100, 180);
    m_qrCode->setFixedSize(side, side);
}

// Base class first, then the QR code follows the new height.
void Setup2FAScreen::resizeEvent(QResizeEvent* event) {
    PageFrame::resizeEvent(event);
    placeQrCode();
}

void Setup2FAScreen::applyTheme(const Theme& theme) {
    m_retry->setBackground(theme.accent);
    m_retry->setLabelColor(theme.onAccent);
    m_copy->setBackground(theme.inputFill);
    m_copy->setLabelColor(theme.accent);
    m_copy->setIcon(Icon::icon(QStringLiteral("copy"), theme.accent));
    // Icons are rendered at the screen's pixel ratio and redrawn here so they follow theme
    // changes.
    m_errorIcon->setPixmap(Icon::pixmap(QStringLiteral("error"), 48, theme.error, devicePixelRatioF()));
    m_titleIcon->setPixmap(Icon::pixmap(QStringLiteral("shield"), 26, theme.accent, devicePixelRatioF()));
}
