/*
 * Draws six PIN boxes itself and keeps the typed digits in one string. Every change goes through
 * setText, which filters, trims, repaints and emits, whether the change is typed, pasted, erased
 * or set from outside. Key and mouse events only feed setText or take focus, and painting reads
 * the current digits and the box width taken from the window.
 */
#include "view/screens/account/digit_boxes.h"

#include "controller/theme_controller.h"
#include "utils/my_font.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int gap = 8;
constexpr int boxHeight = 54;
} // namespace

DigitBoxes::DigitBoxes(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // With input methods off, digits arrive as plain key events, and keyPressEvent checks their
    // text() one character at a time.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int DigitBoxes::boxWidth() const {
    const QWidget* top = window();
    const int width = top ? top->width() : 600;
    // Example: a 600-wide window gives (600 − 96) / 6 = 84, which is clamped to 46; a 300-wide
    // window gives 34.
    return std::clamp((width - 96) / length, 28, 46);
}

QSize DigitBoxes::sizeHint() const {
    // With 46-wide boxes this is 6 × 46 + 5 × 8 + 4 = 320 by 58. The extra 4 leaves 2 pixels on
    // each side for the 2-pixel pen of the highlighted box.
    return QSize(length * boxWidth() + (length - 1) * gap + 4, boxHeight + 4);
}

void DigitBoxes::setText(const QString& digits) {
    QString kept;
    for (const QChar c : digits) {
        // Only ASCII 0–9 are kept, so other scripts' digits and any separators drop out. Pasting
        // "12 34 5678" into empty boxes keeps "123456".
        if (c.isDigit() && c.unicode() < 128 && kept.size() < length)
            kept.append(c);
    }
    // An unchanged value emits nothing, so a Backspace on empty boxes or a paste with no digits is
    // silent.
    if (kept == m_digits)
        return;
    m_digits = kept;
    update();
    emit textChanged(m_digits);
    if (m_digits.size() == length)
        emit completed(m_digits);
}

void DigitBoxes::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        setText(m_digits + QApplication::clipboard()->text());
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        setText(m_digits.left(m_digits.size() - 1));
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isDigit() && typed[0].unicode() < 128) {
        setText(m_digits + typed);
        return;
    }
    QWidget::keyPressEvent(event);
}

void DigitBoxes::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void DigitBoxes::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void DigitBoxes::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The size hint depends on the window's width, so the layout is told to ask for it again.
    updateGeometry();
}

void DigitBoxes::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(MyFont::outfitBold(22));
    const int width = boxWidth();
    const int total = length * width + (length - 1) * gap;
    int x = (this->width() - total) / 2;
    for (int i = 0; i < length; ++i, x += width + gap) {
        const QRectF box(x + 0.5, 2.5, width - 1, boxHeight - 1);
        // The highlighted box is the next one to fill; once all six are filled, the highlight
        // stays on the last box.
        const bool current = hasFocus() && isEnabled() && i == std::min<int>(m_digits.size(), length - 1);
        painter.setPen(QPen(current ? theme.accent : theme.inputBorder, current ? 2 : 1));
        painter.setBrush(theme.inputFill);
        painter.drawRoundedRect(box, theme.inputRadius, theme.inputRadius);
        if (i < m_digits.size()) {
            painter.setPen(isEnabled() ? theme.text : theme.secondaryText);
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("•"));
        }
    }
}
