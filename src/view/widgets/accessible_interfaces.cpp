/*
 * Supplies Qt with the client's accessible interfaces through one factory keyed by class name. For
 * any other class the factory returns nullptr, so Qt falls back to its own interface, and
 * install() registers it once per process. The scroll area's interface rebuilds its child list on
 * every call, so counts, lookups and indices agree with what exists at that moment.
 */
#include "view/widgets/accessible_interfaces.h"

#include "view/widgets/filled_button.h"
#include "view/widgets/pin_field.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace {

class ScrollAreaAccessible : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

    // Count and lookup both call children(), so an index from an earlier count that no longer fits
    // gives nullptr rather than a vanished child.
    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = children();
        if (index < 0 || index >= shown.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(shown.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // A null interface, one without an object, or one over a non-widget gets -1; indexOf also
        // gives -1 for a widget not in the current list.
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return static_cast<int>(children().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    // Order is viewport, then the horizontal and vertical bar containers while visible, then a
    // visible corner widget; with only the vertical bar showing the list has two entries.
    QList<QWidget*> children() const {
        QList<QWidget*> shown;
        const auto* area = static_cast<const QAbstractScrollArea*>(widget());
        if (!area)
            return shown;
        if (QWidget* viewport = area->viewport())
            shown.append(viewport);
        for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            // The bar sits in a container of its own, which is the child.
            if (bar && bar->isVisible() && bar->parentWidget() && bar->parentWidget() != area)
                shown.append(bar->parentWidget());
        }
        if (QWidget* corner = area->cornerWidget(); corner && corner->isVisible())
            shown.append(corner);
        return shown;
    }
};

// Bullets for the digits in, as a password edit shows them; the digits themselves for a field that shows them.
class PinFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PinFieldAccessible(PinField* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    // Exposes the text interface so a reader can ask for characters, length and caret over what is
    // shown.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        // Reported as a password edit only while the field masks its digits.
        state.passwordEdit = field() && field()->isMasked();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return shown();
        return QAccessibleWidget::text(kind);
    }

    // The text interface over what is shown.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    // No selection is ever reported, requests to change selection or caret are ignored, and the
    // caret sits after the last shown character.
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return characterCount(); }
    void setCursorPosition(int) override {}
    // mid() clamps the length, so text(2, 10) on a four-character text gives its last two
    // characters.
    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = *end = 0;
        return {};
    }

private:
    PinField* field() const { return static_cast<PinField*>(widget()); }
    // The Value text and the text interface both come from here, built by PinField::accessibleText
    // from the entered text and the mask state; with the widget gone it is empty.
    QString shown() const {
        const PinField* pin = field();
        if (!pin)
            return {};
        return PinField::accessibleText(pin->text(), pin->isMasked());
    }
};

// A filled button's label is shown as it is written, so it is read as written: Qt's own interface would take a
// "&" in it ("Agree & Continue") for a shortcut mark and drop it.
class FilledButtonAccessible : public QAccessibleWidget {
public:
    explicit FilledButtonAccessible(FilledButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        // The button's own text is used only when no accessible name was set, so an explicit name
        // still wins.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            text = static_cast<const FilledButton*>(widget())->text();
        return text;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            // A press on a disabled button is taken and does nothing; it does not fall through to
            // the base action.
            if (widget()->isEnabled())
                static_cast<FilledButton*>(widget())->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// Qt calls this with each class name up the object's meta-object chain, so a scroll area subclass
// without a meta-object of its own matches by its base's name.
QAccessibleInterface* clientInterfaces(const QString& className, QObject* object) {
    if (className == QLatin1String("PinField"))
        return new PinFieldAccessible(static_cast<PinField*>(object));
    if (className == QLatin1String("FilledButton"))
        return new FilledButtonAccessible(static_cast<FilledButton*>(object));
    if (className == QLatin1String("ModalDialog"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    if (className == QLatin1String("QScrollArea") || className == QLatin1String("QAbstractScrollArea"))
        return new ScrollAreaAccessible(static_cast<QAbstractScrollArea*>(object));
    return nullptr;
}

} // namespace

void AccessibleInterfaces::install() {
    // The function-local static runs the lambda once, so repeated calls from several widgets
    // register the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(clientInterfaces);
        return true;
    }();
    Q_UNUSED(installed);
}
