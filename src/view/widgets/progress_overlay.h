#pragma once
// The overlay shown while a PIN or account operation runs: the window dimmed, a spinner in the middle and an
// optional line under it. Neither a click nor a key closes it; its owner does, through close().

#include "view/widgets/modal_dialog.h"

#include "view/theme/theme.h"

#include <QPointer>

class ProgressOverlay : public ModalDialog {
    Q_OBJECT
public:
    /// Shows a new overlay over `context`'s navigator; nullptr when there is none.
    static ProgressOverlay* open(QWidget* context, const QString& text = QString(),
                                 QColor Theme::*colour = &Theme::accent);
    /// Closes `overlay` if it is still shown.
    static void close(const QPointer<ProgressOverlay>& overlay);

    ProgressOverlay(const QString& text, QColor Theme::*colour, QWidget* parent = nullptr);
};
