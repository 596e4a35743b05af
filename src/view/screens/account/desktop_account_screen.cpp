/*
 * The account page. It picks one of four bodies (signed out, loading, failed or the account
 * itself) from the stored bearer token, the controller's current user and a loading flag. It swaps
 * the body when the flag or the record changes and on every theme change. On its first show it
 * checks the session and loads the user. Menu entries start detached coroutines that open dialogs,
 * upload a photo, refresh or sign out; navigation leaves through the Routes callbacks, each
 * checked before it is called.
 */
#include "view/screens/account/desktop_account_screen.h"

#include "build_settings.h"
#include "controller/auth_controller.h"
#include "controller/account_controller.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "view/theme/theme_controller.h"
#include "data/api/api_client.h"
#include "core/detached_task.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/screens/account/account_dialogs.h"
#include "view/screens/account/account_display.h"
#include "view/screens/account/account_menu_entry.h"
#include "view/screens/account/avatar_button.h"
#include "view/widgets/spinner.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/message_dialog.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/filled_button.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A null objectName leaves the label unnamed.
QLabel* label(const QString& text, const QFont& font, QWidget* parent, const char* objectName = nullptr) {
    auto* shown = new QLabel(text, parent);
    shown->setFont(font);
    if (objectName)
        shown->setObjectName(QLatin1StringView(objectName));
    return shown;
}

// Tags the label as secondary text for style rules.
void mute(QLabel* shown) {
    shown->setProperty("kind", QStringLiteral("secondary"));
}

/// A centred column: icon, heading, text and one button.
QWidget* notice(const QString& icon, const QString& heading, const QString& text, const QString& buttonLabel,
                const char* buttonName, std::function<void()> action, QWidget* parent) {
    const Theme& theme = ThemeController::current();
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(12);
    column->addStretch(1);
    auto* picture = new QLabel(page);
    picture->setPixmap(Icon::pixmap(icon, 72, theme.secondaryText, page->devicePixelRatioF()));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addWidget(label(heading, TextStyles::outfitBold(22), page, "accountNoticeHeading"), 0, Qt::AlignHCenter);
    // An empty text leaves the line out; the failed body passes one.
    if (!text.isEmpty()) {
        QLabel* line = label(text, TextStyles::outfitRegular(15), page);
        mute(line);
        column->addWidget(line, 0, Qt::AlignHCenter);
    }
    column->addSpacing(8);
    auto* button = new FilledButton(buttonLabel, theme.accent, std::move(action), page);
    button->setObjectName(QLatin1StringView(buttonName));
    button->setLabelColor(theme.onAccent);
    button->setLabelFont(TextStyles::outfitMedium(16));
    button->setMinimumWidth(200);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

} // namespace

DesktopAccountScreen::DesktopAccountScreen(AccountController& account, AuthController& auth,
                                           const PreferenceStore& preferences, FilePicker& picker, Routes routes,
                                           QWidget* parent)
    : PageFrame(Options().onMainBackground().contentWidth(560).withInsets(QMargins(32, 28, 32, 24)), parent),
      m_account(account), m_auth(auth), m_preferences(preferences), m_picker(picker), m_routes(std::move(routes)) {
    setObjectName(QStringLiteral("accountPage"));
    setAccessibleName(tr("Account"));
    // Any change to the record rebuilds the body. The first rebuild below runs with m_loading
    // still false, so before the first show a session without a loaded record builds the failed
    // body.
    connect(&account, &AccountController::currentUserChanged, this, &DesktopAccountScreen::rebuild);
    rebuild();
}

bool DesktopAccountScreen::isSignedIn() const {
    // Signed in means the stored bearer token is non-empty; a missing key counts as signed out.
    return !m_preferences.textValue(PrefKey::bearerToken).value_or(QString()).isEmpty();
}

void DesktopAccountScreen::setLoading(bool loading) {
    // Each change of the flag rebuilds the body at once.
    m_loading = loading;
    rebuild();
}

void DesktopAccountScreen::showEvent(QShowEvent* event) {
    PageFrame::showEvent(event);
    // Only the first show loads; later shows leave the body as it is.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    startDetached("Account", checkAndLoadUser());
}

QCoro::Task<> DesktopAccountScreen::checkAndLoadUser() {
    QPointer<DesktopAccountScreen> self(this);
    // Without a token any lingering record is cleared, and the signed-out body is built.
    if (!isSignedIn()) {
        m_account.setCurrentUser(std::nullopt);
        setLoading(false);
        co_return;
    }
    // The cache is tried first so a returning user sees the account without waiting.
    if (!m_account.currentUser())
        m_account.loadUserFromCache();
    // With a record in hand the account body is shown and refreshed from the backend in the
    // background; any new record arrives through currentUserChanged.
    if (m_account.currentUser()) {
        setLoading(false);
        startDetached("Account", m_account.getUsers());
        co_return;
    }
    // No record at all means a spinner until the backend answers. setLoading(false) then builds
    // the account body or the failed one, depending on whether a record arrived.
    setLoading(true);
    co_await m_account.getUsers();
    if (self)
        setLoading(false);
}

QCoro::Task<> DesktopAccountScreen::changeProfilePhoto() {
    QPointer<DesktopAccountScreen> self(this);
    QPointer<AccountController> account(&m_account);
    // A cancelled choice gives nullopt and ends here. If the page was closed during the choice but
    // the controller still exists, the chosen photo is abandoned.
    const std::optional<QString> path = co_await m_account.chooseProfilePhoto(m_picker);
    if (!path || !account)
        co_return;
    if (!self) {
        account->abandonProfilePhoto();
        co_return;
    }
    // The spinner is shown from its own detached task because show completes only when the dialog
    // closes, and this coroutine must go on to upload meanwhile.
    auto* spinner = new UploadingDialog;
    QPointer<UploadingDialog> shown(spinner);
    startDetached("Account", [](ModalDialog* dialog) -> QCoro::Task<> {
        co_await DialogService::instance().show(dialog);
    }(spinner));
    const Outcome<> uploaded = co_await account->uploadProfilePhoto(*path);
    // The dialog is closed only through the QPointer, since it may already have been destroyed.
    if (shown)
        shown->done(QVariant());
    if (!self)
        co_return;
    // Reported only while the page exists; a failure shows the outcome's own error text.
    if (uploaded.succeeded())
        SnackBar::showSuccessSnakeBar(this, tr("Success"), tr("Profile photo updated!"));
    else
        SnackBar::showErrorSnakeBar(this, tr("Error"), uploaded.error());
}

QCoro::Task<> DesktopAccountScreen::showAccountDetailsDialog() {
    QPointer<DesktopAccountScreen> self(this);
    // Fetches the latest record before opening; the dialog then keeps following it.
    co_await m_account.getUsers();
    if (self)
        co_await DialogService::instance().show(new AccountDetailsDialog(m_account));
}

QCoro::Task<> DesktopAccountScreen::showChangePasswordDialog() {
    co_await DialogService::instance().show(new ChangePasswordDialog(m_auth));
}

QCoro::Task<> DesktopAccountScreen::showLogoutDialog() {
    QPointer<DesktopAccountScreen> self(this);
    auto* dialog = new MessageDialog(tr("Sign Out"), tr("Are you sure you want to sign out?"));
    dialog->setObjectName(QStringLiteral("signOutDialog"));
    dialog->addButton(tr("Cancel"), false);
    dialog->addDestructiveButton(tr("Sign Out"), true);
    const QVariant answer = co_await DialogService::instance().show(dialog);
    // Nothing happens if the user declined or the page is gone; otherwise this device signs out
    // and the sign-in route runs.
    if (!self || !answer.toBool())
        co_return;
    m_account.signOutOnThisDevice();
    if (m_routes.openSignIn)
        m_routes.openSignIn();
}

QCoro::Task<> DesktopAccountScreen::refreshAccount() {
    QPointer<DesktopAccountScreen> self(this);
    // When a record exists, rebuild still picks the account body, because the flag counts only
    // without a record; so the spinner appears only on a page that has no record.
    setLoading(true);
    co_await m_account.getUsers();
    if (!self)
        co_return;
    setLoading(false);
    // Shown after each refresh that finishes while the page exists.
    SnackBar::showSnakeBar(this, tr("Success"), tr("Account refreshed"));
}

void DesktopAccountScreen::applyTheme(const Theme& theme) {
    PageFrame::applyTheme(theme);
    // The icons and the pill are drawn in the look's colours when built.
    rebuild();
}

void DesktopAccountScreen::rebuild() {
    // The order decides: the token first, then the record, then the loading flag.
    QWidget* next = nullptr;
    if (!isSignedIn())
        next = buildSignedOut();
    else if (!m_account.currentUser())
        next = m_loading ? buildLoading() : buildFailed();
    else
        next = buildAccount();
    // The old body is detached, hidden and deleted later rather than at once. Rebuild can run from
    // inside a click handler of that very body, such as Retry. Deleting it at once would destroy
    // the widget whose handler is still running.
    if (m_content) {
        column()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = next;
    column()->addWidget(next);
}

QWidget* DesktopAccountScreen::buildSignedOut() {
    return notice(
        QStringLiteral("person"), tr("Not Logged In"), tr("Sign in to access your account"), tr("Sign In"),
        "signInButton",
        [this] {
            if (m_routes.openSignIn)
                m_routes.openSignIn();
        },
        this);
}

QWidget* DesktopAccountScreen::buildLoading() {
    auto* page = new QWidget(content());
    auto* column = new QVBoxLayout(page);
    // The spinner sits 120 pixels below the top instead of centred.
    column->setContentsMargins(0, 120, 0, 0);
    auto* spinner = new Spinner(40, &Theme::accent, page);
    spinner->setObjectName(QStringLiteral("accountSpinner"));
    column->addWidget(spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    return page;
}

QWidget* DesktopAccountScreen::buildFailed() {
    return notice(
        QStringLiteral("error"), tr("Failed to load account"), QString(), tr("Retry"), "retryButton",
        [this] { startDetached("Account", checkAndLoadUser()); }, content());
}

QWidget* DesktopAccountScreen::buildAccount() {
    const Theme& theme = ThemeController::current();
    // rebuild calls this only when a record exists, so dereferencing it holds.
    const User& user = *m_account.currentUser();
    const bool guest = AccountDisplay::isGuest(user);

    auto* page = new QWidget(content());
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    column->addWidget(label(tr("Account"), TextStyles::outfitBold(28), page, "accountTitle"));

    // The profile card.
    auto* profile = new QFrame(page);
    profile->setObjectName(QStringLiteral("profileCard"));
    profile->setProperty("kind", QStringLiteral("card"));
    profile->setAttribute(Qt::WA_StyledBackground);
    auto* profileRow = new QHBoxLayout(profile);
    profileRow->setContentsMargins(24, 24, 24, 24);
    profileRow->setSpacing(20);
    auto* avatar = new AvatarButton(profile);
    avatar->setAddress(AccountDisplay::photoAddress(user, m_account.apiBaseUrl()));
    connect(avatar, &AvatarButton::clicked, this, [this] { startDetached("Account", changeProfilePhoto()); });
    profileRow->addWidget(avatar);
    auto* who = new QVBoxLayout;
    who->setSpacing(4);
    who->addStretch(1);
    QLabel* name = label(AccountDisplay::displayName(user), TextStyles::outfitBold(22), profile, "displayName");
    name->setWordWrap(true);
    who->addWidget(name);
    QLabel* email = label(AccountDisplay::emailLine(user), TextStyles::outfitRegular(15), profile, "emailLine");
    mute(email);
    who->addWidget(email);
    if (guest) {
        QLabel* pill = label(tr("Guest Mode"), TextStyles::outfitMedium(12), profile, "guestPill");
        // The pill's colours are baked into its style sheet when it is built, which is why
        // applyTheme rebuilds the body.
        pill->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 3px 10px; }")
                .arg(theme.accent.name(), theme.onAccent.name()));
        who->addWidget(pill, 0, Qt::AlignLeft);
    }
    who->addStretch(1);
    profileRow->addLayout(who, 1);
    column->addWidget(profile);

    // The menu card.
    auto* menu = new QFrame(page);
    menu->setObjectName(QStringLiteral("accountMenu"));
    menu->setProperty("kind", QStringLiteral("card"));
    menu->setAttribute(Qt::WA_StyledBackground);
    auto* entries = new QVBoxLayout(menu);
    entries->setContentsMargins(4, 8, 4, 8);
    entries->setSpacing(0);
    const auto addEntry = [this, menu, entries](const QString& icon, const QString& title, bool danger,
                                                const char* objectName, std::function<void()> action) {
        auto* entry = new AccountMenuEntry(icon, title, danger, menu);
        entry->setObjectName(QLatin1StringView(objectName));
        // The page is the connection's context, so the actions stop firing once the page is
        // destroyed.
        connect(entry, &AccountMenuEntry::clicked, this, std::move(action));
        entries->addWidget(entry);
    };
    addEntry(QStringLiteral("info"), tr("Account Details"), false, "accountDetailsEntry",
             [this] { startDetached("Account", showAccountDetailsDialog()); });
    addEntry(QStringLiteral("lock"), tr("Change Password"), false, "changePasswordEntry",
             [this] { startDetached("Account", showChangePasswordDialog()); });
    // Change PIN appears only for a non-guest and only when the route was supplied.
    if (!guest && m_routes.openChangePin)
        addEntry(QStringLiteral("fingerprint"), tr("Change PIN"), false, "changePinEntry", m_routes.openChangePin);
    addEntry(QStringLiteral("refresh"), tr("Refresh Account"), false, "refreshAccountEntry",
             [this] { startDetached("Account", refreshAccount()); });
    // A guest gets a Sign In entry; anyone else gets the red Delete Account and Sign Out entries.
    if (guest) {
        addEntry(QStringLiteral("person"), tr("Sign In"), false, "signInEntry", [this] {
            if (m_routes.openSignIn)
                m_routes.openSignIn();
        });
    } else {
        addEntry(QStringLiteral("block"), tr("Delete Account"), true, "deleteAccountEntry", [this] {
            if (m_routes.openDeleteAccount)
                m_routes.openDeleteAccount();
        });
        addEntry(QStringLiteral("close"), tr("Sign Out"), true, "signOutEntry",
                 [this] { startDetached("Account", showLogoutDialog()); });
    }
    column->addWidget(menu);

    // The version shown comes from the build settings.
    QLabel* version = label(tr("Version %1").arg(QLatin1StringView(BuildSettings::version)),
                            TextStyles::outfitRegular(13), page, "versionText");
    mute(version);
    column->addWidget(version, 0, Qt::AlignHCenter);
    return page;
}
