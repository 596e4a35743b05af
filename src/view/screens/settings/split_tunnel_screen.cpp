/*
 * Edits the split tunnelling settings: an on/off switch, a list of excluded apps and a list of
 * excluded address ranges. Every change goes through SplitTunnelController; the lists are never
 * edited directly. The controller's settingsChanged signal calls refresh, which rebuilds both
 * lists from the stored settings, keeps the selection by value and updates the buttons. The app
 * card is built only when the controller can exclude apps; otherwise m_apps and its buttons stay
 * null, and the code that uses them checks m_apps first. Picking an app, choosing a program file
 * and launching run as detached coroutines that check whether the page still exists after each
 * wait.
 */
#include "view/screens/settings/split_tunnel_screen.h"

#include "controller/split_tunnel_controller.h"
#include "core/detached_task.h"
#include "platform/file_picker.h"
#include "view/screens/settings/installed_apps_dialog.h"
#include "view/screens/settings/settings_row.h"
#include "view/style/text_styles.h"
#include "view/theme/theme_controller.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/form_field.h"
#include "view/widgets/page_parts.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Tall enough for a few entries; the page scrolls past longer lists.
constexpr int listHeight = 132;

// Shared setup for both lists; the caller adds the list to its layout, and the parent given here
// owns it.
QListWidget* makeList(const char* objectName, const QString& name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(objectName));
    list->setAccessibleName(name);
    list->setFixedHeight(listHeight);
    list->setFrameShape(QFrame::NoFrame);
    list->setSpacing(3);
    list->setFont(TextStyles::outfitRegular(14));
    return list;
}
} // namespace

SplitTunnelScreen::SplitTunnelScreen(SplitTunnelController& controller, FilePicker& picker, QWidget* parent)
    : PageFrame(Options().titled(tr("Split Tunnelling")).withBackButton().contentWidth(560), parent),
      m_controller(controller), m_picker(picker) {
    setObjectName(QStringLiteral("splitTunnelScreen"));

#ifdef Q_OS_WIN
    // The Windows kill switch's firewall block allows only the tunnel's own needs, not the excluded ranges.
    const QString explanation = tr("Excluded addresses connect outside the VPN: their traffic is not protected. "
                                   "On Windows the kill switch, while it is on, still blocks them.");
#else
    const QString explanation = tr("Excluded apps and addresses connect outside the VPN: their traffic is not "
                                   "protected, and the kill switch does not block it.");
#endif
    auto* warning = new QLabel(explanation, content());
    warning->setObjectName(QStringLiteral("splitTunnelWarning"));
    warning->setProperty("kind", QStringLiteral("secondary"));
    warning->setFont(TextStyles::outfitRegular(14));
    warning->setWordWrap(true);
    column()->addWidget(warning);

    // An empty title gives a card with no section label and no side margins, so the switch row
    // spans the whole card.
    QWidget* switchCard = addCard(QString());
    m_switchRow = new SettingsRow(SettingsRow::Kind::toggle, QStringLiteral("shield"), tr("Split Tunnelling"),
                                  tr("Let the apps and addresses below bypass the VPN"), switchCard);
    m_switchRow->setObjectName(QStringLiteral("splitTunnelRow"));
    m_switchRow->toggle()->setObjectName(QStringLiteral("splitTunnelSwitch"));
    switchCard->layout()->addWidget(m_switchRow);
    connect(m_switchRow->toggle(), &ToggleSwitch::clicked, this, &SplitTunnelScreen::switched);

    buildApps(addCard(tr("Excluded Apps")));
    buildRanges(addCard(tr("Excluded Address Ranges")));
    column()->addStretch();

    setFirstFocus(m_switchRow->toggle());
    // Enter outside the lists and buttons adds what the range field holds.
    setMainAction([this] { addRange(); });
    // The lists follow the stored settings only through this signal, including after this page's
    // own adds and removes.
    connect(&m_controller, &SplitTunnelController::settingsChanged, this, &SplitTunnelScreen::refresh);
    refresh();
}

QWidget* SplitTunnelScreen::addCard(const QString& title) {
    if (!title.isEmpty()) {
        column()->addWidget(PageParts::sectionLabel(title, content()));
    }
    QWidget* card = PageParts::card(content());
    auto* layout = new QVBoxLayout(card);
    // With a title the margins are 16 at the sides and 12 at the bottom. Without one they are 0 at
    // the sides and 4 at the bottom.
    layout->setContentsMargins(title.isEmpty() ? 0 : 16, 4, title.isEmpty() ? 0 : 16, title.isEmpty() ? 4 : 12);
    layout->setSpacing(8);
    column()->addWidget(card);
    return card;
}

QToolButton* SplitTunnelScreen::addAction(QLayout* layout, const char* objectName, const QString& text) {
    QToolButton* button = PageParts::link(text, layout->parentWidget());
    button->setObjectName(QLatin1String(objectName));
    layout->addWidget(button);
    return button;
}

void SplitTunnelScreen::buildApps(QWidget* card) {
    // When apps cannot be excluded, the card holds only an explanation, and m_apps, m_addApp,
    // m_chooseProgram, m_launch and m_removeApp stay null.
    if (!m_controller.canExcludeApps()) {
#ifdef Q_OS_WIN
        const QString why = tr("Excluding single apps is not available on Windows yet. Excluded address ranges work.");
#else
        const QString why = tr("Excluding single apps is not available on this system. Excluded address ranges work.");
#endif
        auto* unavailable = new QLabel(why, card);
        unavailable->setObjectName(QStringLiteral("appsUnavailable"));
        unavailable->setProperty("kind", QStringLiteral("secondary"));
        unavailable->setWordWrap(true);
        card->layout()->addWidget(unavailable);
        return;
    }
    m_apps = makeList("excludedApps", tr("Excluded apps"), card);
    m_apps->installEventFilter(this);
    card->layout()->addWidget(m_apps);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(4);
    // addCard made the card's layout a QVBoxLayout, which is what makes this cast hold.
    static_cast<QVBoxLayout*>(card->layout())->addLayout(actions);
    m_addApp = addAction(actions, "addAppButton", tr("Add App…"));
    m_chooseProgram = addAction(actions, "chooseProgramButton", tr("Choose Program File…"));
    actions->addStretch(1);
    m_launch = addAction(actions, "launchExcludedButton", tr("Launch Excluded"));
    m_launch->setAccessibleDescription(tr("Starts the selected app outside the VPN"));
    m_removeApp = addAction(actions, "removeAppButton", tr("Remove App"));
    connect(m_apps, &QListWidget::currentRowChanged, this, &SplitTunnelScreen::updateActions);
    // The dialog and the file picker wait for the user, so they run as detached tasks and the
    // click handler returns at once.
    connect(m_addApp, &QToolButton::clicked, this, [this] { startDetached("SplitTunnel", pickInstalledApp()); });
    connect(m_chooseProgram, &QToolButton::clicked, this, [this] { startDetached("SplitTunnel", pickProgramFile()); });
    connect(m_launch, &QToolButton::clicked, this, [this] { startDetached("SplitTunnel", launchSelected()); });
    connect(m_removeApp, &QToolButton::clicked, this, &SplitTunnelScreen::removeSelectedApp);
}

void SplitTunnelScreen::buildRanges(QWidget* card) {
    m_rangeField =
        new FormField(tr("Address range"), tr("e.g. 192.168.1.0/24 or 2001:db8::/32"), FormField::Kind::text, card);
    m_rangeField->setObjectName(QStringLiteral("rangeField"));
    m_rangeField->edit()->setObjectName(QStringLiteral("rangeInput"));
    card->layout()->addWidget(m_rangeField);
    auto* entry = new QHBoxLayout;
    static_cast<QVBoxLayout*>(card->layout())->addLayout(entry);
    m_addRange = addAction(entry, "addRangeButton", tr("Add Range"));
    entry->addStretch(1);
    // Checked on every keystroke, so the Add button and the error follow the text as it is typed.
    connect(m_rangeField->edit(), &QLineEdit::textChanged, this, &SplitTunnelScreen::checkRangeField);
    connect(m_addRange, &QToolButton::clicked, this, &SplitTunnelScreen::addRange);

    m_ranges = makeList("excludedRanges", tr("Excluded address ranges"), card);
    m_ranges->installEventFilter(this);
    card->layout()->addWidget(m_ranges);
    auto* actions = new QHBoxLayout;
    static_cast<QVBoxLayout*>(card->layout())->addLayout(actions);
    actions->addStretch(1);
    m_removeRange = addAction(actions, "removeRangeButton", tr("Remove Range"));
    connect(m_ranges, &QListWidget::currentRowChanged, this, &SplitTunnelScreen::updateActions);
    connect(m_removeRange, &QToolButton::clicked, this, &SplitTunnelScreen::removeSelectedRange);
}

void SplitTunnelScreen::refresh() {
    const SplitTunnelSettings settings = m_controller.settings();
    m_switchRow->toggle()->setChecked(settings.enabled);
    // The current entry is remembered by its stored value, not its row, so it is found again after
    // the rebuild even if entries before it changed. If it is gone, the first row is chosen
    // instead.
    const auto fill = [](QListWidget* list, const QStringList& values, const auto& text) {
        const QString selected = list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString() : QString();
        list->clear();
        for (const QString& value : values) {
            auto* item = new QListWidgetItem(text(value), list);
            item->setData(Qt::UserRole, value);
            item->setToolTip(value);
            if (value == selected)
                list->setCurrentItem(item);
        }
        if (!list->currentItem() && list->count() > 0)
            list->setCurrentRow(0);
    };
    if (m_apps)
        fill(m_apps, settings.apps,
             [this](const QString& path) { return tr("%1 — %2").arg(m_controller.appName(path), path); });
    fill(m_ranges, settings.ranges, [](const QString& range) { return range; });
    checkRangeField();
    updateActions();
}

void SplitTunnelScreen::updateActions() {
    const bool enabled = m_controller.settings().enabled;
    if (m_apps) {
        m_removeApp->setEnabled(m_apps->currentItem());
        // Launching needs split tunnelling on and an app selected; removing only needs a
        // selection.
        m_launch->setEnabled(enabled && m_apps->currentItem());
    }
    m_removeRange->setEnabled(m_ranges->currentItem());
}

void SplitTunnelScreen::switched(bool on) {
    const Outcome<> outcome = m_controller.setEnabled(on);
    // On failure the error is shown and refresh still runs, which puts the switch back to the
    // stored state.
    if (!outcome.succeeded())
        SnackBar::showErrorSnakeBar(this, tr("Not Saved"), outcome.error());
    refresh();
}

void SplitTunnelScreen::checkRangeField() {
    const QString text = m_rangeField->text();
    // Blank text shows no error, so a cleared field is not marked as wrong; it still cannot be
    // added.
    const QString problem = text.trimmed().isEmpty() ? QString() : m_controller.rangeProblem(text);
    m_rangeField->setError(problem);
    // A reader hears why the text is refused when it comes back to the field.
    m_rangeField->edit()->setAccessibleDescription(problem);
    // Add is enabled only for non-blank text in which the controller finds no problem.
    m_addRange->setEnabled(!text.trimmed().isEmpty() && problem.isEmpty());
}

void SplitTunnelScreen::addRange() {
    // The page's main action calls this on Enter from anywhere on the page, so the button's state
    // is what keeps out empty or refused text.
    if (!m_addRange->isEnabled())
        return;
    const Outcome<> outcome = m_controller.addRange(m_rangeField->text());
    if (!outcome.succeeded()) {
        SnackBar::showErrorSnakeBar(this, tr("Not Saved"), outcome.error());
        return;
    }
    // The field is cleared only after a successful save, so text that failed stays there to be
    // corrected.
    m_rangeField->setText(QString());
    m_rangeField->edit()->setFocus();
}

void SplitTunnelScreen::removeSelectedRange() {
    const QListWidgetItem* item = m_ranges->currentItem();
    if (!item)
        return;
    // The row is read before the removal changes the list.
    const int row = m_ranges->currentRow();
    const Outcome<> outcome = m_controller.removeRange(item->data(Qt::UserRole).toString());
    if (!outcome.succeeded()) {
        SnackBar::showErrorSnakeBar(this, tr("Not Saved"), outcome.error());
        return;
    }
    // The selection stays where it was, so Delete can be pressed again.
    m_ranges->setCurrentRow(std::min(row, m_ranges->count() - 1));
}

QString SplitTunnelScreen::selectedApp() const {
    const QListWidgetItem* item = m_apps ? m_apps->currentItem() : nullptr;
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void SplitTunnelScreen::removeSelectedApp() {
    const QString path = selectedApp();
    if (path.isEmpty())
        return;
    const int row = m_apps->currentRow();
    const Outcome<> outcome = m_controller.removeApp(path);
    if (!outcome.succeeded()) {
        SnackBar::showErrorSnakeBar(this, tr("Not Saved"), outcome.error());
        return;
    }
    // For example, removing row 2 of three leaves two rows, so row 1 is selected. Removing the
    // only row gives -1, which clears the selection.
    m_apps->setCurrentRow(std::min(row, m_apps->count() - 1));
}

void SplitTunnelScreen::addApp(const QString& path) {
    // The controller's check runs first, so a refused path shows "Not Added" with its reason and
    // nothing is saved.
    if (const QString problem = m_controller.appProblem(path); !problem.isEmpty()) {
        SnackBar::showErrorSnakeBar(this, tr("Not Added"), problem);
        return;
    }
    const Outcome<> outcome = m_controller.addApp(path);
    if (!outcome.succeeded())
        SnackBar::showErrorSnakeBar(this, tr("Not Saved"), outcome.error());
}

QCoro::Task<> SplitTunnelScreen::pickInstalledApp() {
    // The guard is taken before any await, because the page may be closed and deleted while the
    // dialog is open.
    QPointer<SplitTunnelScreen> self(this);
    const QVariant chosen =
        co_await DialogService::instance().show(new InstalledAppsDialog(m_controller.installableApps()));
    // Dismissing the dialog gives no string, so nothing is added.
    if (self && chosen.typeId() == QMetaType::QString)
        addApp(chosen.toString());
}

QCoro::Task<> SplitTunnelScreen::pickProgramFile() {
    QPointer<SplitTunnelScreen> self(this);
    const std::optional<QString> chosen = co_await m_picker.pickProgram();
    if (self && chosen)
        addApp(*chosen);
}

QCoro::Task<> SplitTunnelScreen::launchSelected() {
    QPointer<SplitTunnelScreen> self(this);
    // Enter on a row asks even while the button is off: the answer says why nothing starts.
    const QString path = selectedApp();
    if (path.isEmpty())
        co_return;
    const QString name = m_controller.appName(path);
    const QString failure = co_await m_controller.launchExcluded(path);
    // If the page was closed during the launch, no message is shown.
    if (!self)
        co_return;
    if (failure.isEmpty())
        SnackBar::showSuccessSnakeBar(this, tr("Started"), tr("%1 runs outside the VPN.").arg(name));
    else
        SnackBar::showErrorSnakeBar(this, tr("Not Started"), failure);
}

bool SplitTunnelScreen::eventFilter(QObject* watched, QEvent* event) {
    // The lists hand Enter on to the page (its main action) after using it; here each key has one meaning.
    if (event->type() == QEvent::KeyPress && (watched == m_apps || watched == m_ranges)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Delete and Backspace both remove the selected entry of whichever list received the key.
        const bool remove = key == Qt::Key_Delete || key == Qt::Key_Backspace;
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (remove && watched == m_apps)
            removeSelectedApp();
        else if (remove)
            removeSelectedRange();
        else if (enter && watched == m_apps)
            startDetached("SplitTunnel", launchSelected());
        if (remove || enter)
            return true;
    }
    return PageFrame::eventFilter(watched, event);
}

void SplitTunnelScreen::applyTheme(const Theme& theme) {
    // Only the switch row draws themed pixmaps on this page.
    m_switchRow->applyTheme(theme);
}
