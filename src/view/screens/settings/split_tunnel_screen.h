#pragma once
// Settings → "Split Tunnelling": the switch, the programs and the address ranges whose traffic leaves outside the
// VPN, and the warning that such traffic is unprotected. Every change goes through SplitTunnelController; the
// lists show what is stored each time it changes. Keys: Delete removes the selected entry of a list, Enter on an
// excluded program starts it outside the VPN, Enter in the range field adds the range.

#include "view/widgets/page_frame.h"

#include <QCoroTask>

class FilePicker;
class FormField;
class QLabel;
class QListWidget;
class QToolButton;
class SettingsRow;
class SplitTunnelController;

class SplitTunnelScreen : public PageFrame {
    Q_OBJECT
public:
    SplitTunnelScreen(SplitTunnelController& controller, FilePicker& picker, QWidget* parent = nullptr);

    /// The switch and both lists from the store again.
    void refresh();

protected:
    void applyTheme(const Theme& theme) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* addCard(const QString& title);
    QToolButton* addAction(QLayout* layout, const char* objectName, const QString& text);
    void buildApps(QWidget* card);
    void buildRanges(QWidget* card);
    void switched(bool on);
    void checkRangeField();
    void addRange();
    void removeSelectedRange();
    void removeSelectedApp();
    QCoro::Task<> pickInstalledApp();
    QCoro::Task<> pickProgramFile();
    QCoro::Task<> launchSelected();
    void addApp(const QString& path);
    QString selectedApp() const;
    void updateActions();

    SplitTunnelController& m_controller;
    FilePicker& m_picker;
    SettingsRow* m_switchRow = nullptr;
    QListWidget* m_apps = nullptr;
    QToolButton* m_addApp = nullptr;
    QToolButton* m_chooseProgram = nullptr;
    QToolButton* m_launch = nullptr;
    QToolButton* m_removeApp = nullptr;
    FormField* m_rangeField = nullptr;
    QToolButton* m_addRange = nullptr;
    QListWidget* m_ranges = nullptr;
    QToolButton* m_removeRange = nullptr;
};
