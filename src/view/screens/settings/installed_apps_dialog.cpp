/*
 * Shows the installed apps in a modal dialog and finishes with the executable path of the chosen
 * row. The constructor adds one list item per app and keeps the app's path in Qt::UserRole. There
 * are three ways to pick: a double click, Enter caught by the event filter, and the Add button.
 * All three go through pickSelected, which reads the current item's path and passes it to done.
 * Cancel calls dismiss, so the dialog finishes without a path.
 */
#include "view/screens/settings/installed_apps_dialog.h"

#include "view/style/text_styles.h"
#include "view/theme/theme_controller.h"
#include "view/widgets/filled_button.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
// An empty icon string gives a null QIcon, so the row shows no image. An absolute path is loaded
// as a file, and a bare name is looked up in the icon theme.
QIcon appIcon(const QString& icon) {
    if (icon.isEmpty())
        return {};
    return QFileInfo(icon).isAbsolute() ? QIcon(icon) : QIcon::fromTheme(icon);
}
} // namespace

InstalledAppsDialog::InstalledAppsDialog(const QList<InstalledApp>& apps, QWidget* parent)
    : ModalDialog(parent), m_list(new QListWidget(this)) {
    setObjectName(QStringLiteral("installedAppsDialog"));
    auto* title = new QLabel(tr("Add an App"), this);
    title->setFont(TextStyles::outfitBold(20));
    auto* hint = new QLabel(apps.isEmpty() ? tr("No installed apps were found. Choose a program file instead.")
                                           : tr("Its traffic will leave outside the VPN."),
                            this);
    hint->setProperty("kind", QStringLiteral("secondary"));
    hint->setWordWrap(true);

    m_list->setObjectName(QStringLiteral("installedAppsList"));
    m_list->setAccessibleName(tr("Installed apps"));
    m_list->setIconSize(QSize(24, 24));
    for (const InstalledApp& app : apps) {
        auto* item = new QListWidgetItem(appIcon(app.icon), app.name, m_list);
        // The path is what pickSelected returns later; the name is only shown, so two apps with
        // the same name still finish with different paths.
        item->setData(Qt::UserRole, app.executable);
        item->setToolTip(app.executable);
        item->setData(Qt::AccessibleDescriptionRole, app.executable);
    }
    // Preselecting the first row lets Enter or Add pick at once. With no apps there is no current
    // item, and pickSelected does nothing.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &InstalledAppsDialog::pickSelected);

    const Theme& theme = ThemeController::current();
    auto* cancel = new FilledButton(
        tr("Cancel"), Qt::transparent, [this] { dismiss(); }, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setLabelColor(theme.accent);
    auto* add = new FilledButton(
        tr("Add"), theme.accent, [this] { pickSelected(); }, this);
    add->setObjectName(QStringLiteral("addButton"));
    add->setLabelColor(theme.onAccent);
    // With an empty list Add stays disabled, which matches the hint asking for a program file
    // instead.
    add->setEnabled(m_list->count() > 0);
    setDefaultButton(add);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(hint);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    layout->addLayout(buttons);
}

QSize InstalledAppsDialog::sizeHint() const {
    return QSize(440, 480);
}

bool InstalledAppsDialog::eventFilter(QObject* watched, QEvent* event) {
    // The list would hand Enter on to the dialog as well; here it picks the row the user is on.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pickSelected();
            // Returning true consumes the key, so it is not handled a second time.
            return true;
        }
    }
    return ModalDialog::eventFilter(watched, event);
}

void InstalledAppsDialog::pickSelected() {
    // Without a current item nothing happens and the dialog stays open.
    if (const QListWidgetItem* item = m_list->currentItem())
        done(item->data(Qt::UserRole).toString());
}
