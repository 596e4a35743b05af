/*
 * Builds the settings page as titled sections of SettingsRow cards and wires each row to its
 * action. Rows are kept by name in m_rows. Plain switches write a preference through
 * SettingsActions, while the PIN, two-factor and kill switch rows run detached coroutines that may
 * show dialogs or snack bars. Every switch's shown state comes from refresh, which reads
 * preferences, the theme and the current user, so a tap that fails or is cancelled springs back
 * once refresh runs. A desktop-only section can be inserted later at the slot recorded after
 * Appearance.
 */
#include "view/screens/settings/desktop_settings_screen.h"
#include "view/widgets/page_parts.h"

#include "build_settings.h"
#include "controller/account_controller.h"
#include "controller/two_factor_controller.h"
#include "storage/pref_keys.h"
#include "view/theme/theme_controller.h"
#include "platform/url_launcher.h"
#include "core/detached_task.h"
#include "view/screens/settings/desktop_settings_section.h"
#include "view/screens/settings/settings_row.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/message_dialog.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/filled_button.h"
#include "view/widgets/toggle_switch.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

namespace {
using Kind = SettingsRow::Kind;

// The switches that only store their value.
const QHash<QString, QLatin1StringView>& plainSwitches() {
    // Maps row names to preference keys; onSwitch and refresh both use it, so these five rows need
    // no handler of their own.
    static const QHash<QString, QLatin1StringView> keys = {
        {QStringLiteral("autoConnect"), PrefKey::autoConnect},
        {QStringLiteral("saveLastServer"), PrefKey::saveLastServer},
        {QStringLiteral("allowLocalNetwork"), PrefKey::allowLocalNetwork},
        {QStringLiteral("multiHop"), PrefKey::multiHop},
        {QStringLiteral("rotatingVpn"), PrefKey::rotatingVpn}};
    return keys;
}
} // namespace

DesktopSettingsScreen::DesktopSettingsScreen(SettingsActions actions, AccountController* account,
                                             TwoFactorController* twoFactor, ThemeController& theme,
                                             UrlLauncher& launcher, Links links, QWidget* parent)
    : PageFrame(Options().titled(tr("Settings")).contentWidth(640).onMainBackground().filling(), parent),
      m_actions(actions), m_account(account), m_twoFactor(twoFactor), m_theme(theme), m_launcher(launcher),
      m_links(std::move(links)) {
    setObjectName(QStringLiteral("settingsScreen"));

    QWidget* security = addSection(tr("Security"));
    // Each row's object name, without the Row suffix, is the key later used with m_rows.value and
    // onSwitch.
    addRow(security, "pinProtection", int(Kind::toggle), "lock", tr("PIN Protection"),
           tr("Require PIN to open the app"));
    addRow(security, "changePin", int(Kind::link), "refresh", tr("Change PIN / Duress PIN"),
           tr("Reset your PIN or duress PIN"));
    addRow(security, "twoFactor", int(Kind::toggle), "shield", tr("2-Factor Authentication"), QString());
    if (m_actions.secretsKeyInProfileFile()) {
        // Said once, where the user looks for how the app keeps their secrets.
        addRow(security, "secretsKeyFile", int(Kind::information), "info", tr("Secrets Protection"),
               tr("No keyring is available, so your sign-in and PIN are protected by a key file in your profile "
                  "folder. Anyone who can read your profile can read them."));
    }

    QWidget* vpn = addSection(tr("VPN Settings"));
    addRow(vpn, "autoConnect", int(Kind::toggle), "power", tr("Auto-Connect"),
           tr("Automatically connect on app start"));
    addRow(vpn, "saveLastServer", int(Kind::toggle), "server", tr("Save Last Server"),
           tr("Remember your last used server"));
    addRow(vpn, "killSwitch", int(Kind::toggle), "block", tr("Kill Switch"),
           tr("Blocks internet if VPN drops or you disconnect. Reconnect, or turn this off to restore access."));
    addRow(vpn, "allowLocalNetwork", int(Kind::toggle), "server", tr("Allow Local Network"),
           tr("While the kill switch blocks, printers, file shares and other devices on your home or office network "
              "stay reachable. Off: everything outside the VPN is blocked. Applies the next time the block is set."));
    addRow(vpn, "multiHop", int(Kind::toggle), "globe", tr("Multi-Hop"), tr("Route through multiple servers"));
    addRow(vpn, "selectHops", int(Kind::link), "server_filled", tr("Select Hop Servers"),
           tr("Choose up to 3 servers for hop chain"));
    addRow(vpn, "rotatingVpn", int(Kind::toggle), "refresh", tr("Rotating VPN"),
           tr("Automatically rotate server periodically"));
    addRow(vpn, "rotationInterval", int(Kind::link), "timer", tr("Rotation Interval"),
           tr("Set rotation time: 5, 10, or 15 minutes"));
    addRow(vpn, "splitTunnel", int(Kind::link), "globe", tr("Split Tunnelling"),
           tr("Choose apps and addresses that bypass the VPN"));

    QWidget* appearance = addSection(tr("Appearance"));
    addRow(appearance, "darkMode", int(Kind::toggle), "eye", tr("Dark Mode"), tr("Toggle dark theme"));
    // Records the column position right after the Appearance card, where addDesktopSection later
    // inserts its section, ahead of About.
    m_desktopSlot = column()->count();

    QWidget* about = addSection(tr("About"));
    addRow(about, "help", int(Kind::link), "info", tr("Help & Support"), tr("FAQ and troubleshooting"));
    addRow(about, "terms", int(Kind::link), "box", tr("Terms of Use (EULA)"), tr("Read our terms and conditions"));
    addRow(about, "privacy", int(Kind::link), "shield_filled", tr("Privacy Policy"), tr("Read our privacy policy"));
    // The version is known when the client is built, so the package information needs no asking.
    addRow(about, "version", int(Kind::information), "gear", tr("App Version"),
           tr("Version %1").arg(QString::fromUtf8(BuildSettings::version)));
    // The trailing stretch keeps the sections packed at the top of the column.
    column()->addStretch();

    // A link callback may be empty; a click then does nothing.
    connect(m_rows.value("changePin"), &SettingsRow::clicked, this, [this] {
        if (m_links.changePin)
            m_links.changePin();
    });
    connect(m_rows.value("selectHops"), &SettingsRow::clicked, this, [this] {
        if (m_links.multiHop)
            m_links.multiHop();
    });
    connect(m_rows.value("rotationInterval"), &SettingsRow::clicked, this, [this] {
        if (m_links.rotation)
            m_links.rotation();
    });
    connect(m_rows.value("splitTunnel"), &SettingsRow::clicked, this, [this] {
        if (m_links.splitTunnel)
            m_links.splitTunnel();
    });
    // Help and privacy report a missing address in a snack bar; terms goes straight to _launchUrl,
    // which reports only an invalid address.
    connect(m_rows.value("help"), &SettingsRow::clicked, this,
            [this] { openAddress(m_actions.helpAddress(), tr("Help & Support URL not configured")); });
    connect(m_rows.value("terms"), &SettingsRow::clicked, this, [this] { _launchUrl(m_actions.termsAddress()); });
    connect(m_rows.value("privacy"), &SettingsRow::clicked, this,
            [this] { openAddress(m_actions.privacyAddress(), tr("Privacy Policy URL not configured")); });

    // Without an account controller, currentUser is empty and the two-factor row shows "Not set
    // up".
    if (m_account)
        connect(m_account, &AccountController::currentUserChanged, this, &DesktopSettingsScreen::refresh);
    connect(&m_theme, &ThemeController::darkModeChanged, this, &DesktopSettingsScreen::refresh);
    // Sets every switch from stored state before the page is first shown.
    refresh();
}

QWidget* DesktopSettingsScreen::addSection(const QString& title) {
    // The label goes into the column before its card, so each title sits above its rows.
    column()->addWidget(PageParts::sectionLabel(title, content()));
    QWidget* card = PageParts::card(content());
    auto* layout = new QVBoxLayout(card);
    // The first and last rows get 4 pixels above and below; the rows themselves sit flush against
    // each other.
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    column()->addWidget(card);
    return card;
}

SettingsRow* DesktopSettingsScreen::addRow(QWidget* card, const char* objectName, int kind, const char* icon,
                                           const QString& title, const QString& subtitle) {
    // card must come from addSection, whose layout is a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    const QString name = QString::fromLatin1(objectName);
    auto* row = new SettingsRow(Kind(kind), QString::fromLatin1(icon), title, subtitle, card);
    row->setObjectName(name + QStringLiteral("Row"));
    // Every row except a card's first draws a divider above it, since the layout is empty only
    // before the first row is added.
    row->setDividerAbove(layout->count() > 0);
    layout->addWidget(row);
    m_rows.insert(name, row);
    if (ToggleSwitch* toggle = row->toggle()) {
        toggle->setObjectName(name + QStringLiteral("Switch"));
        // Every toggle reports through onSwitch by its row name, and clicked carries the switch's
        // new state.
        connect(toggle, &ToggleSwitch::clicked, this, [this, name](bool on) { onSwitch(name, on); });
    }
    return row;
}

std::optional<User> DesktopSettingsScreen::currentUser() const {
    return m_account ? m_account->currentUser() : std::nullopt;
}

void DesktopSettingsScreen::refresh() {
    // Rows are looked up by name, so a plain switch without a row is skipped.
    for (auto it = plainSwitches().begin(); it != plainSwitches().end(); ++it)
        if (SettingsRow* row = m_rows.value(it.key()))
            row->toggle()->setChecked(m_actions.switchValue(it.value()));
    // The constructor always adds these rows, so value() finds them.
    m_rows.value("pinProtection")->toggle()->setChecked(m_actions.switchValue(PrefKey::isPinEnabled));
    m_rows.value("killSwitch")->toggle()->setChecked(m_actions.killSwitchOn());
    m_rows.value("darkMode")->toggle()->setChecked(m_theme.isDarkMode());

    const std::optional<User> user = currentUser();
    // Two-factor counts as on only when the account has it set up and enabled, and missing fields
    // count as false; for example, has2fa true with is2faEnabled absent shows "Disabled".
    const bool has2fa = user && user->has2fa.value_or(false);
    const bool enabled = has2fa && user->is2faEnabled.value_or(false);
    SettingsRow* twoFactor = m_rows.value("twoFactor");
    twoFactor->toggle()->setChecked(enabled);
    twoFactor->setSubtitle(!has2fa ? tr("Not set up") : enabled ? tr("Enabled") : tr("Disabled"));

    // The hop and interval entries exist only while their feature is on; they sit right under its switch.
    m_rows.value("selectHops")->setVisible(m_actions.switchValue(PrefKey::multiHop));
    m_rows.value("rotationInterval")->setVisible(m_actions.switchValue(PrefKey::rotatingVpn));
}

void DesktopSettingsScreen::onSwitch(const QString& name, bool on) {
    // Plain switches store their value and then refresh, so dependent rows such as Select Hop
    // Servers show or hide at once.
    if (plainSwitches().contains(name)) {
        m_actions.setSwitch(plainSwitches().value(name), on);
        refresh();
    } else if (name == QLatin1String("pinProtection")) {
        // These coroutines run detached so onSwitch returns at once; each ends by calling refresh
        // if the page still exists.
        startDetached("Settings", pinSwitched(on));
    } else if (name == QLatin1String("twoFactor")) {
        startDetached("Settings", twoFactorSwitched(on));
    } else if (name == QLatin1String("killSwitch")) {
        startDetached("Settings", killSwitchSwitched(on));
    } else if (name == QLatin1String("darkMode")) {
        m_theme.setDarkMode(on);
        refresh();
    }
}

QCoro::Task<> DesktopSettingsScreen::pinSwitched(bool on) {
    // The page may be destroyed while the dialog is open; the QPointer tells the code after the
    // await whether it may still touch this.
    QPointer<DesktopSettingsScreen> self(this);
    // Turning the lock on needs no confirmation.
    if (on) {
        m_actions.setPinProtection(true);
        refresh();
        co_return;
    }
    auto* dialog = new MessageDialog(tr("Disable PIN Protection"),
                                     tr("Are you sure you want to disable PIN Protection? The Duress PIN feature will "
                                        "also be disabled."));
    dialog->addButton(tr("Cancel"), false);
    dialog->addButton(tr("Disable"), true);
    // The answer that turns the lock off is shown in red.
    if (auto* disable = dialog->findChild<FilledButton*>(QStringLiteral("dialogButton_true")))
        disable->setLabelColor(ThemeController::current().error);
    dialog->setObjectName(QStringLiteral("disablePinDialog"));
    // The answer is true only for the Disable button, which was added with true; Cancel, added
    // with false, leaves the lock on, and refresh then sets the switch back.
    const QVariant answer = co_await DialogService::instance().show(dialog);
    if (!self)
        co_return;
    if (answer.toBool())
        m_actions.setPinProtection(false);
    refresh();
}

QCoro::Task<> DesktopSettingsScreen::twoFactorSwitched(bool on) {
    QPointer<DesktopSettingsScreen> self(this);
    const std::optional<User> user = currentUser();
    // Without a controller, a user or 2FA set up, the switch cannot change; the snack bar explains
    // why and refresh puts the switch back.
    if (!m_twoFactor || !user || !user->has2fa.value_or(false)) {
        SnackBar::showSnakeBar(this, tr("2FA Not Set Up"),
                               tr("2FA was not configured during signup. Please contact support."));
        refresh();
        co_return;
    }
    try {
        const bool accepted = co_await m_twoFactor->toggle2fa(on);
        if (!self)
            co_return;
        if (accepted) {
            // The user list is fetched again so that refresh reads the new 2FA state from the
            // record.
            if (m_account)
                co_await m_account->getUsers();
            // Checked again after the second await, which can also outlive the page.
            if (!self)
                co_return;
            SnackBar::showSuccessSnakeBar(this, on ? tr("2FA Enabled") : tr("2FA Disabled"),
                                          on ? tr("2-Factor Authentication has been enabled.")
                                             : tr("2-Factor Authentication has been disabled."));
        } else {
            SnackBar::showSnakeBar(this, tr("Error"), tr("Failed to update 2FA. Please try again."));
        }
    } catch (const std::exception&) {
        if (!self)
            co_return;
        SnackBar::showSnakeBar(this, tr("Error"), tr("Failed to update 2FA settings."));
    }
    // The switch follows the user record, never the tap.
    refresh();
}

QCoro::Task<> DesktopSettingsScreen::killSwitchSwitched(bool on) {
    QPointer<DesktopSettingsScreen> self(this);
    // refresh reads the outcome through killSwitchOn, so the switch shows what was applied rather
    // than the value tapped.
    co_await m_actions.setKillSwitch(on);
    if (self)
        refresh();
}

void DesktopSettingsScreen::openAddress(const std::optional<QString>& address, const QString& notConfigured) {
    // An unset address means the link is not configured, and the message names which link.
    if (!address) {
        SnackBar::showSnakeBar(this, tr("Info"), notConfigured);
        return;
    }
    _launchUrl(*address);
}

void DesktopSettingsScreen::_launchUrl(const QString& address) {
    // StrictMode makes a malformed address invalid rather than tolerated, so it gets the error
    // snack bar.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        SnackBar::showSnakeBar(this, tr("Error"), tr("Could not open link"));
        return;
    }
    // An address the system cannot open (or that is no web address) does nothing.
    if (SettingsActions::isWebAddress(url))
        m_launcher.open(url);
}

void DesktopSettingsScreen::applyTheme(const Theme& theme) {
    for (SettingsRow* row : std::as_const(m_rows))
        row->applyTheme(theme);
    // The desktop section exists only after addDesktopSection has run.
    if (m_desktopSection)
        m_desktopSection->applyTheme(theme);
}

void DesktopSettingsScreen::addDesktopSection(DesktopSettingsSection* section) {
    // Reparented into the page content so it is laid out among the other cards.
    section->setParent(content());
    // Inserted at m_desktopSlot, which places it between Appearance and About.
    column()->insertWidget(m_desktopSlot, section);
    m_desktopSection = section;
    // Themed at once from the current theme rather than waiting for the next applyTheme call.
    section->applyTheme(ThemeController::current());
}
