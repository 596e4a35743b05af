#pragma once
// The settings page's "Desktop" card: keep running in the tray (only where a tray exists), start at login, a line
// when the system cannot show notifications, and "Save diagnostics…".

#include <QCoroTask>
#include <QHash>
#include <QWidget>

#include <functional>

class DesktopIntegration;
class SettingsRow;
struct Theme;

class DesktopSettingsSection : public QWidget {
    Q_OBJECT
public:
    /// Saves the report; true when a file was written, false when it failed, nothing when the user cancelled.
    using SaveDiagnostics = std::function<QCoro::Task<std::optional<bool>>()>;

    DesktopSettingsSection(DesktopIntegration& desktop, SaveDiagnostics onSaveDiagnostics, QWidget* parent = nullptr);

    void refresh();
    void applyTheme(const Theme& theme);

private:
    SettingsRow* addRow(const char* objectName, int kind, const char* icon, const QString& title,
                        const QString& subtitle);
    QCoro::Task<> saveDiagnostics();

    DesktopIntegration& m_desktop;
    SaveDiagnostics m_saveDiagnostics;
    QWidget* m_card;
    QHash<QString, SettingsRow*> m_rows;
};
