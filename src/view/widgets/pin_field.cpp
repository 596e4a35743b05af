/*
 * A six-digit PIN entry drawn by hand. Keys and pastes feed append(), which keeps only ASCII
 * digits up to length. Each change of m_digits repaints, tells screen readers through announce()
 * and emits changed with the new count; completed follows when the sixth digit lands. sizeHint()
 * and paintEvent() both size from boxSize(), so the hint and the drawing agree.
 */
#include "view/widgets/pin_field.h"

#include "view/widgets/accessible_interfaces.h"
#include "view/theme/theme_controller.h"
#include "view/style/text_styles.h"
#include "view/widgets/scrollable_page_body.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int gap = 8;
constexpr int barHeight = 2;
constexpr int barWidth = 40;
constexpr int barGap = 14;
} // namespace

PinField::PinField(QWidget* parent) : QWidget(parent) {
    AccessibleInterfaces::install();
    setObjectName(QStringLiteral("pinField"));
    setAccessibleName(tr("PIN"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PinField::clear() {
    if (m_digits.isEmpty())
        return;
    const QString before = m_digits;
    m_digits.clear();
    update();
    announce(before);
    emit changed(0);
}

QString PinField::accessibleText(const QString& digits, bool masked) {
    // Masked, three digits become three bullets, so a listener hears how many digits there are but
    // not which.
    return masked ? QString(digits.size(), QChar(0x2022)) : digits;
}

void PinField::announce(const QString& before) {
    if (!QAccessible::isActive())
        return;
    // The whole text is replaced from position 0. Both old and new pass through accessibleText, so
    // digits never reach the reader while masked.
    QAccessibleTextUpdateEvent event(this, 0, accessibleText(before, m_masked), accessibleText(m_digits, m_masked));
    QAccessible::updateAccessibility(&event);
}

void PinField::setMasked(bool masked) {
    m_masked = masked;
    update();
}

QSize PinField::boxSize() const {
    const QWidget* top = window();
    // Window width minus 80, clamped to 28..48 per box, then split six ways: 600 wide gives 520,
    // cut to 288, so 48; 300 wide gives 220, so 36; 200 wide gives 120, raised to 168, so 28.
    const int width = std::clamp((top ? top->width() : 600) - 80, 28 * length, 48 * length) / length;
    return QSize(width, ScrollablePageBody::isCompactHeight(this) ? 48 : 56);
}

QSize PinField::sizeHint() const {
    const QSize box = boxSize();
    const int boxesWidth = length * box.width() + (length - 1) * gap;
    // Bars keep a pitch of at least 54 (40 + 14). With 28-wide boxes the bars need 310 against the
    // boxes' 208; with 48-wide boxes the boxes' 328 beats 320.
    const int barsWidth = (length - 1) * std::max(box.width() + gap, barWidth + barGap) + barWidth;
    return QSize(std::max(boxesWidth, barsWidth), box.height() + 16 + barHeight);
}

void PinField::append(const QString& text) {
    const QString typedBefore = m_digits;
    const int before = static_cast<int>(m_digits.size());
    // Pasting "12-34 56 78" into an empty field keeps 123456, stops at the length and drops the
    // rest.
    for (const QChar character : text) {
        if (m_digits.size() >= length)
            break;
        if (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
            m_digits.append(character);
    }
    // Only non-digits, or an already full field: no repaint and no signals.
    if (m_digits.size() == before)
        return;
    update();
    announce(typedBefore);
    emit changed(static_cast<int>(m_digits.size()));
    if (m_digits.size() == length)
        emit completed(m_digits);
}

void PinField::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        append(QGuiApplication::clipboard()->text());
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        if (!m_digits.isEmpty()) {
            const QString before = m_digits;
            m_digits.chop(1);
            update();
            announce(before);
            emit changed(static_cast<int>(m_digits.size()));
        }
        return;
    }
    const QString typed = event->text();
    // isDigit also passes non-ASCII digits, which append then drops, so they change nothing but
    // are still consumed.
    if (typed.size() == 1 && typed.at(0).isDigit()) {
        append(typed);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinField::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void PinField::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void PinField::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void PinField::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize box = boxSize();
    const int boxesWidth = length * box.width() + (length - 1) * gap;
    int x = (width() - boxesWidth) / 2;
    painter.setFont(TextStyles::outfitBold(22));
    for (int i = 0; i < length; ++i) {
        const QRectF rect(x + 1, 1, box.width() - 2, box.height() - 2);
        // The next box to fill is highlighted, held on the last once all six are in: with 6
        // digits, min(6, 5) picks index 5.
        const bool current = hasFocus() && i == std::min<int>(static_cast<int>(m_digits.size()), length - 1);
        painter.setBrush(theme.inputFill);
        painter.setPen(current ? QPen(theme.accent, 2) : QPen(theme.inputBorder, 1));
        painter.drawRoundedRect(rect, theme.inputRadius, theme.inputRadius);
        if (i < m_digits.size()) {
            painter.setPen(theme.text);
            painter.drawText(rect, Qt::AlignCenter, m_masked ? QStringLiteral("*") : QString(m_digits.at(i)));
        }
        x += box.width() + gap;
    }
    // Each bar sits under its box while the boxes are wide enough; narrow boxes keep the bars apart.
    const int barPitch = std::max(box.width() + gap, barWidth + barGap);
    const int barsWidth = (length - 1) * barPitch + barWidth;
    int barX = (width() - barsWidth) / 2;
    // The bars sit 14 below the boxes, inside the 16 + 2 that sizeHint adds.
    const int barY = box.height() + 14;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < length; ++i) {
        painter.setBrush(i < m_digits.size() ? theme.accent : theme.inputBorder);
        painter.drawRoundedRect(QRectF(barX, barY, barWidth, barHeight), 1, 1);
        barX += barPitch;
    }
}
