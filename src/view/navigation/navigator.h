#pragma once
// The stack of full-window pages inside the main window, and the global key through which code outside the page
// tree reaches it. Entries are pages (opaque, the top one is what the user sees), full-window dialog routes
// (pages whose closing runs a hook, by whatever means they close: pop, replace, replace-all, the page deleting
// itself, the navigator going away) and modal dialogs (a dimmed overlay whose result reaches the awaiting
// coroutine). Later entries always cover earlier ones. Pages are built by the typed helpers of the feature
// folders' routes files (view/screens/*/..._routes.h).

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class ModalDialog;
class ScreenTransition;

class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    /// The navigator holding `widget`, nullptr when none does.
    static Navigator* of(const QWidget* widget);

    void push(QWidget* page);
    /// Removes the top entry and puts `page` in its place.
    void replace(QWidget* page);
    /// Removes every entry; `page` is then the only one.
    void replaceAll(QWidget* page);
    /// Push or replace, as the transition says, with its entrance animation.
    void open(QWidget* page, const ScreenTransition& transition);
    /// Removes the top entry unless it is the last one. A modal dialog popped this way is dismissed.
    bool pop();
    /// Removes `page` wherever it is in the stack; false when it is not there.
    bool remove(QWidget* page);

    /// Pushes a full-window dialog route; `onClosed` runs exactly once when it leaves the stack by any means.
    void pushDialogRoute(QWidget* page, std::function<void()> onClosed);
    /// Pushes a full-window dialog route and completes when it has left the stack.
    QCoro::Task<> pushDialogRouteAndWait(QWidget* page);
    /// Shows `dialog` over everything and completes with its result. The navigator owns the dialog.
    QCoro::Task<QVariant> showDialog(ModalDialog* dialog);

    /// Entries on the stack, modal dialogs included.
    int depth() const { return static_cast<int>(m_entries.size()); }
    bool hasPage() const { return !m_entries.isEmpty(); }
    /// The widget of the top entry (a modal dialog's card when a dialog is on top).
    QWidget* top() const;
    /// Pages and dialog routes, bottom first; modal dialogs left out.
    QList<QWidget*> pages() const;
    /// Modal dialogs open, bottom first.
    QList<ModalDialog*> dialogs() const;

signals:
    void stackChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        QWidget* widget = nullptr; // the page, or a modal dialog's dimmed overlay
        ModalDialog* dialog = nullptr;
        std::function<void()> onClosed;
        bool entering = false; // while its entrance runs, the entry below stays visible
    };

    void pushEntry(Entry entry, const ScreenTransition* transition);
    void removeEntryAt(qsizetype index);
    qsizetype indexOf(const QWidget* widget) const;
    void forgetDestroyed(QObject* object);
    void updateVisibility();

    QList<Entry> m_entries;
    QHash<QWidget*, QPointer<QWidget>> m_pendingRemovals; // entering page -> the page it replaces
};

/// The key of the application's root navigator; the root application attaches it.
class AppNavigatorKey {
public:
    Navigator* navigator() const { return m_navigator.data(); }
    void attach(Navigator* navigator) { m_navigator = navigator; }

private:
    QPointer<Navigator> m_navigator;
};

extern AppNavigatorKey appNavigatorKey;
