/*
 * Keeps a stack of full-size child widgets, pages and dialog scrims, each an Entry in m_entries
 * with an optional onClosed hook. Every way an entry leaves (removeEntryAt, the widget's own
 * destruction through forgetDestroyed, or the navigator's destructor) takes it off the stack and
 * then runs its hook, which is what resumes coroutines waiting in pushDialogRouteAndWait or
 * showDialog. updateVisibility shows entries from the top down to the first settled page, and a
 * page entering through open() keeps the page it replaces on screen until its transition ends.
 */
#include "view/navigation/navigator.h"

#include "view/transition/screen_transition.h"
#include "core/signal_latch.h"
#include "view/widgets/modal_dialog.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>

AppNavigatorKey appNavigatorKey;

namespace {

// Dims the window and holds a modal dialog's card in its centre.
class DialogScrim : public QWidget {
public:
    explicit DialogScrim(ModalDialog* dialog) : m_dialog(dialog) {
        setObjectName(QStringLiteral("dialogScrim"));
        // The scrim becomes the dialog's parent, so deleting the scrim after its removal deletes
        // the dialog with it.
        dialog->setParent(this);
        dialog->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Black at alpha 128 of 255, half covering the window.
        painter.fillRect(rect(), QColor(0, 0, 0, 128));
    }
    void resizeEvent(QResizeEvent*) override { placeDialog(); }
    void showEvent(QShowEvent*) override {
        placeDialog();
        m_dialog->setFocus(Qt::PopupFocusReason);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Only a press outside the card dismisses, and only when the dialog allows it; every press
        // is accepted so none reaches the pages below.
        if (!m_dialog->geometry().contains(event->position().toPoint()) && m_dialog->isDismissible())
            m_dialog->dismiss();
        event->accept();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A LayoutRequest from the dialog means its size hints may have changed, so the card is
        // placed again.
        if (watched == m_dialog && event->type() == QEvent::LayoutRequest)
            placeDialog();
        return QWidget::eventFilter(watched, event);
    }

private:
    void placeDialog() {
        constexpr int margin = 24;
        // E.g. a 400-wide scrim leaves room 352: a dialog hinting 500 wide gets 352, one hinting
        // 200 with a 250 minimum gets 250; height follows the width, is capped to the height less
        // both margins, and the card is centred.
        const int room = qMax(0, width() - 2 * margin);
        int dialogWidth = qMin(m_dialog->sizeHint().width(), room);
        dialogWidth = qMax(dialogWidth, qMin(m_dialog->minimumSizeHint().width(), room));
        int dialogHeight =
            m_dialog->hasHeightForWidth() ? m_dialog->heightForWidth(dialogWidth) : m_dialog->sizeHint().height();
        dialogHeight = qMin(dialogHeight, qMax(0, height() - 2 * margin));
        m_dialog->setGeometry((width() - dialogWidth) / 2, (height() - dialogHeight) / 2, dialogWidth, dialogHeight);
    }

    ModalDialog* m_dialog;
};

} // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appNavigator"));
}

Navigator::~Navigator() {
    // Open routes are closed too when the navigator goes: their hooks run, and awaiting coroutines resume.
    QList<Entry> entries = std::move(m_entries);
    m_entries.clear();
    // Destroyed connections are cut before any hook runs, so widgets deleted during teardown never
    // reach forgetDestroyed.
    for (const Entry& entry : entries)
        disconnect(entry.widget, nullptr, this, nullptr);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->dialog)
            disconnect(it->dialog, nullptr, this, nullptr);
        if (it->onClosed)
            it->onClosed();
    }
}

Navigator* Navigator::of(const QWidget* widget) {
    // Starts at the parent, so a navigator asked about itself returns the nearest enclosing one; a
    // null widget gives null.
    for (QObject* object = widget ? widget->parent() : nullptr; object; object = object->parent()) {
        if (auto* navigator = qobject_cast<Navigator*>(object))
            return navigator;
    }
    return nullptr;
}

void Navigator::push(QWidget* page) {
    pushEntry(Entry{page, nullptr, {}, false}, nullptr);
}

void Navigator::replace(QWidget* page) {
    if (!m_entries.isEmpty())
        removeEntryAt(m_entries.size() - 1);
    push(page);
}

void Navigator::replaceAll(QWidget* page) {
    while (!m_entries.isEmpty())
        removeEntryAt(m_entries.size() - 1);
    push(page);
}

void Navigator::open(QWidget* page, const ScreenTransition& transition) {
    // A replaced page stays beneath the entering one until the entrance is over.
    QPointer<QWidget> replaced;
    if (transition.replacesCurrent() && !m_entries.isEmpty())
        replaced = m_entries.last().widget;
    pushEntry(Entry{page, nullptr, {}, false}, &transition);
    // The page is looked up again because pushEntry's transition may already have ended, or the
    // page may have left the stack; then the replaced page goes at once, else it waits in
    // m_pendingRemovals for the entrance to end.
    const qsizetype index = indexOf(page);
    if (replaced && (index < 0 || !m_entries[index].entering))
        remove(replaced);
    else if (replaced)
        m_pendingRemovals.insert(page, replaced);
}

bool Navigator::pop() {
    if (m_entries.size() <= 1)
        return false;
    removeEntryAt(m_entries.size() - 1);
    return true;
}

bool Navigator::remove(QWidget* page) {
    const qsizetype index = indexOf(page);
    if (index < 0)
        return false;
    removeEntryAt(index);
    return true;
}

void Navigator::pushDialogRoute(QWidget* page, std::function<void()> onClosed) {
    pushEntry(Entry{page, nullptr, std::move(onClosed), false}, nullptr);
}

QCoro::Task<> Navigator::pushDialogRouteAndWait(QWidget* page) {
    auto closed = std::make_shared<SignalLatch>();
    // The shared latch stays alive in the hook until the entry closes, while this coroutine is
    // suspended.
    pushDialogRoute(page, [closed] { closed->release(); });
    co_await closed->wait();
}

QCoro::Task<QVariant> Navigator::showDialog(ModalDialog* dialog) {
    struct Outcome {
        SignalLatch closed;
        QVariant result;
    };
    auto outcome = std::make_shared<Outcome>();
    auto* scrim = new DialogScrim(dialog);
    // The result is stored before the scrim is removed, since removal runs the hook that resumes
    // the caller; closing any other way returns an empty QVariant.
    connect(dialog, &ModalDialog::finished, this, [this, scrim, outcome](const QVariant& result) {
        outcome->result = result;
        remove(scrim);
    });
    pushEntry(Entry{scrim, dialog, [outcome] { outcome->closed.release(); }, false}, nullptr);
    co_await outcome->closed.wait();
    co_return outcome->result;
}

QWidget* Navigator::top() const {
    if (m_entries.isEmpty())
        return nullptr;
    const Entry& entry = m_entries.last();
    return entry.dialog ? entry.dialog : entry.widget;
}

QList<QWidget*> Navigator::pages() const {
    QList<QWidget*> result;
    for (const Entry& entry : m_entries) {
        if (!entry.dialog)
            result.append(entry.widget);
    }
    return result;
}

QList<ModalDialog*> Navigator::dialogs() const {
    QList<ModalDialog*> result;
    for (const Entry& entry : m_entries) {
        if (entry.dialog)
            result.append(entry.dialog);
    }
    return result;
}

void Navigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const Entry& entry : m_entries)
        entry.widget->setGeometry(rect());
}

void Navigator::pushEntry(Entry entry, const ScreenTransition* transition) {
    QWidget* widget = entry.widget;
    widget->setParent(this);
    widget->setGeometry(rect());
    connect(widget, &QObject::destroyed, this, &Navigator::forgetDestroyed);
    entry.entering = transition != nullptr;
    m_entries.append(std::move(entry));
    // Shown and raised before visibility is recomputed, so the new entry is drawn on top.
    widget->show();
    widget->raise();
    if (transition) {
        // The widget is looked up again because it may have left the stack while the animation
        // ran.
        transition->animateIn(widget, [this, widget] {
            const qsizetype index = indexOf(widget);
            if (index < 0)
                return;
            m_entries[index].entering = false;
            if (QPointer<QWidget> replaced = m_pendingRemovals.take(widget))
                remove(replaced);
            updateVisibility();
        });
    }
    updateVisibility();
    emit stackChanged();
}

void Navigator::removeEntryAt(qsizetype index) {
    Entry entry = m_entries.takeAt(index);
    // Disconnected first, so deleteLater does not later call forgetDestroyed for an entry already
    // taken.
    disconnect(entry.widget, &QObject::destroyed, this, &Navigator::forgetDestroyed);
    if (entry.dialog)
        disconnect(entry.dialog, nullptr, this, nullptr);
    m_pendingRemovals.remove(entry.widget);
    entry.widget->hide();
    entry.widget->deleteLater();
    updateVisibility();
    emit stackChanged();
    // The hook runs last, after the stack and stackChanged already reflect the removal.
    if (entry.onClosed)
        entry.onClosed();
}

qsizetype Navigator::indexOf(const QWidget* widget) const {
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].widget == widget)
            return i;
    }
    return -1;
}

void Navigator::forgetDestroyed(QObject* object) {
    // A page that deleted itself: compare addresses only, the widget part is already gone.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (static_cast<QObject*>(m_entries[i].widget) != object)
            continue;
        Entry entry = m_entries.takeAt(i);
        m_pendingRemovals.remove(entry.widget);
        updateVisibility();
        emit stackChanged();
        if (entry.onClosed)
            entry.onClosed();
        return;
    }
}

void Navigator::updateVisibility() {
    // From the top down everything is visible until the first settled page, which covers the rest.
    bool covered = false;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        // E.g. page A, page B, dialog D from the bottom: D and B are visible and A hidden; while B
        // is still entering, A stays visible too.
        it->widget->setVisible(!covered);
        if (!it->dialog && !it->entering)
            covered = true;
    }
}
