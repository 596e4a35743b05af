#pragma once
// The installed desktop applications to pick one from for exclusion. Finishes with the chosen program's path (a
// QString), or dismissed without one. Enter or a double click picks the selected application.

#include "platform/installed_apps.h"
#include "view/widgets/modal_dialog.h"

class QListWidget;

class InstalledAppsDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit InstalledAppsDialog(const QList<InstalledApp>& apps, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pickSelected();

    QListWidget* m_list;
};
