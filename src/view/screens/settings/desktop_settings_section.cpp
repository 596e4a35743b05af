/*
 * Builds the "Desktop" card of the settings page, a section label over one card of rows, and
 * connects each row to DesktopIntegration. addRow creates the rows and records them by name in
 * m_rows, and the connections and refresh look them up by that name. The keepInTray row exists
 * only when a tray is available, so every lookup of it is guarded. Each switch writes to
 * DesktopIntegration and then calls refresh, so a switch shows what DesktopIntegration reports,
 * not what was clicked. Saving diagnostics runs as a detached coroutine and reports the result in
 * a snack bar.
 */
#include "view/screens/settings/desktop_settings_section.h"
#include "view/widgets/page_parts.h"

#include "controller/desktop_integration.h"
#include "core/detached_task.h"
#include "view/screens/settings/settings_row.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/toggle_switch.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
using Kind = SettingsRow::Kind;
}

DesktopSettingsSection::DesktopSettingsSection(DesktopIntegration& desktop, SaveDiagnostics onSaveDiagnostics,
                                               QWidget* parent)
    : QWidget(parent), m_desktop(desktop), m_saveDiagnostics(std::move(onSaveDiagnostics)),
      m_card(PageParts::card(this)) {
    setObjectName(QStringLiteral("desktopSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageParts::sectionLabel(tr("Desktop"), this));
    auto* cardLayout = new QVBoxLayout(m_card);
    // Spacing is zero because rows separate themselves with their own dividers; the 4 px top and
    // bottom margins pad the card.
    cardLayout->setContentsMargins(0, 4, 0, 4);
    cardLayout->setSpacing(0);
    layout->addWidget(m_card);

    // Without a tray a hidden window could not be brought back: the choice is not offered.
    if (m_desktop.trayAvailable())
        addRow("keepInTray", int(Kind::toggle), "box", tr("Keep running in the tray when the window is closed"),
               tr("The VPN stays on; the window opens again from the tray icon"));
    addRow("startAtLogin", int(Kind::toggle), "power", tr("Start at login"),
           tr("Open KorvaneVPN when you log in to your computer"));
    addRow("notificationsUnavailable", int(Kind::information), "bell_off", tr("Desktop notifications"),
           tr("This system cannot show desktop notifications, so connection changes appear only in the window"));
    addRow("saveDiagnostics", int(Kind::link), "download", tr("Save diagnostics…"),
           tr("A report for support, with your personal data removed"));

    // m_rows.value returns null when the tray row was not added, which skips the connection.
    if (SettingsRow* keep = m_rows.value("keepInTray")) {
        connect(keep->toggle(), &ToggleSwitch::clicked, this, [this](bool on) {
            m_desktop.setKeepRunningInTray(on);
            refresh();
        });
    }
    connect(m_rows.value("startAtLogin")->toggle(), &ToggleSwitch::clicked, this, [this](bool on) {
        // When the call fails, the refresh that follows puts the switch back to what startsAtLogin
        // reports. For example, a failed enable shows the switch off again.
        if (!m_desktop.setStartAtLogin(on))
            SnackBar::showSnakeBar(this, tr("Error"),
                                   on ? tr("Could not set up the start at login.")
                                      : tr("Could not remove the start at login."));
        refresh();
    });
    // The coroutine is started without being awaited, so the click handler returns at once.
    connect(m_rows.value("saveDiagnostics"), &SettingsRow::clicked, this,
            [this] { startDetached("Settings", saveDiagnostics()); });
    // Notification support can change while the page is open, and refresh then shows or hides the
    // information row.
    connect(&m_desktop, &DesktopIntegration::notificationsAvailableChanged, this, &DesktopSettingsSection::refresh);
    refresh();
}

SettingsRow* DesktopSettingsSection::addRow(const char* objectName, int kind, const char* icon, const QString& title,
                                            const QString& subtitle) {
    auto* layout = static_cast<QVBoxLayout*>(m_card->layout());
    const QString name = QString::fromLatin1(objectName);
    auto* row = new SettingsRow(Kind(kind), QString::fromLatin1(icon), title, subtitle, m_card);
    row->setObjectName(name + QStringLiteral("Row"));
    // Only the first row has no divider, because the layout count is still 0 when it is added.
    row->setDividerAbove(layout->count() > 0);
    layout->addWidget(row);
    m_rows.insert(name, row);
    if (ToggleSwitch* toggle = row->toggle())
        toggle->setObjectName(name + QStringLiteral("Switch"));
    return row;
}

void DesktopSettingsSection::refresh() {
    if (SettingsRow* keep = m_rows.value("keepInTray"))
        keep->toggle()->setChecked(m_desktop.keepRunningInTray());
    m_rows.value("startAtLogin")->toggle()->setChecked(m_desktop.startsAtLogin());
    // The information row is shown only while notifications are unavailable.
    m_rows.value("notificationsUnavailable")->setVisible(!m_desktop.notificationsAvailable());
}

void DesktopSettingsSection::applyTheme(const Theme& theme) {
    for (SettingsRow* row : std::as_const(m_rows))
        row->applyTheme(theme);
}

QCoro::Task<> DesktopSettingsSection::saveDiagnostics() {
    if (!m_saveDiagnostics)
        co_return;
    // The widget can be destroyed while the save is awaited, so the pointer is checked before the
    // snack bar uses this.
    QPointer<DesktopSettingsSection> self(this);
    const std::optional<bool> saved = co_await m_saveDiagnostics();
    // A nullopt result means the user cancelled, and no message is shown.
    if (!self || !saved)
        co_return;
    if (*saved)
        SnackBar::showSuccessSnakeBar(this, tr("Diagnostics saved"), tr("Attach the file to your support request."));
    else
        SnackBar::showSnakeBar(this, tr("Error"), tr("Could not save the diagnostics report."));
}
