/*
 * A dialog that cannot be dismissed, with a spinner and an optional line of text. open() builds
 * one and shows it through the navigator without waiting; close() ends it through a guarded
 * pointer.
 */
#include "view/widgets/progress_overlay.h"

#include "view/navigation/navigator.h"
#include "core/detached_task.h"
#include "view/style/text_styles.h"
#include "view/widgets/spinner.h"

#include <QLabel>
#include <QVBoxLayout>

ProgressOverlay::ProgressOverlay(const QString& text, QColor Theme::*colour, QWidget* parent) : ModalDialog(parent) {
    setObjectName(QStringLiteral("progressOverlay"));
    setAccessibleName(text.isEmpty() ? tr("Please wait") : text);
    setDismissible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(16);
    layout->addWidget(new Spinner(40, colour, this), 0, Qt::AlignHCenter);
    if (!text.isEmpty()) {
        auto* line = new QLabel(text, this);
        line->setObjectName(QStringLiteral("progressText"));
        line->setFont(TextStyles::outfitMedium(16));
        line->setAlignment(Qt::AlignCenter);
        layout->addWidget(line);
    }
}

ProgressOverlay* ProgressOverlay::open(QWidget* context, const QString& text, QColor Theme::*colour) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        return nullptr;
    auto* overlay = new ProgressOverlay(text, colour);
    // The navigator and overlay are coroutine parameters, not captures, so they live in the
    // coroutine frame after the lambda object is gone. open returns before the dialog ends.
    startDetached("Overlay", [](Navigator* shownOn, ProgressOverlay* shown) -> QCoro::Task<> {
        co_await shownOn->showDialog(shown);
    }(navigator, overlay));
    return overlay;
}

void ProgressOverlay::close(const QPointer<ProgressOverlay>& overlay) {
    // done with an empty result finishes the dialog; a destroyed overlay has nulled the pointer,
    // so nothing happens.
    if (overlay)
        overlay->done(QVariant());
}
