/*
 * Draws a six-digit line edit as six boxes, leaving typing and editing to QLineEdit and replacing
 * only its painting, so no caret or selection is drawn.
 */
#include "view/widgets/code_field.h"

#include "view/theme/theme_controller.h"
#include "view/style/text_styles.h"

#include <QPainter>
#include <QRegularExpressionValidator>

#include <algorithm>

CodeField::CodeField(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("codeField"));
    setAccessibleName(tr("Six-digit code"));
    setMaxLength(digits);
    // The validator and the maximum length together keep the text to at most six ASCII digits.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), this));
    setInputMethodHints(Qt::ImhDigitsOnly);
    setFont(TextStyles::outfitBold(22));
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // textChanged also fires for setText, and again each time the length returns to six, so
    // completed can fire more than once.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.size() == digits)
            emit completed(text);
    });
}

QSize CodeField::sizeHint() const {
    // 6 × 46 + 5 × 8 = 316 wide by 52 high.
    return QSize(digits * boxWidth + (digits - 1) * boxGap, boxHeight);
}

void CodeField::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QString entered = text();
    // The box the next digit goes into shows the focus.
    const int active = hasFocus() && isEnabled() ? std::min<int>(static_cast<int>(entered.size()), digits - 1) : -1;
    for (int i = 0; i < digits; ++i) {
        // A half-pixel offset with one pixel less width and height keeps a 1-pixel outline on
        // whole pixels; box 2 starts at x 108.5.
        const QRectF box(i * (boxWidth + boxGap) + 0.5, 0.5, boxWidth - 1, boxHeight - 1);
        painter.setPen(QPen(i == active ? theme.accent : theme.inputBorder, i == active ? 2 : 1));
        painter.setBrush(theme.inputFill);
        painter.drawRoundedRect(box, theme.inputRadius, theme.inputRadius);
        if (i < entered.size()) {
            painter.setPen(isEnabled() ? theme.text : theme.secondaryText);
            painter.drawText(box, Qt::AlignCenter, entered.mid(i, 1));
        }
    }
}
