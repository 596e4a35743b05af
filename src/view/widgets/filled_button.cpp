/*
 * Implements the custom-painted button. The constructor wires the clicked signal to the stored
 * action and the VisibleLoop to repaints, and setBusy switches between the label and the spinner.
 * The paint, hit-test and key overrides all consult m_busy, so a busy button neither looks pressed
 * nor reacts. Size hints come from the font, the icon and the vertical padding.
 */
#include "view/widgets/filled_button.h"

#include "view/widgets/accessible_interfaces.h"

#include "view/transition/visible_loop.h"
#include "view/style/text_styles.h"
#include "view/widgets/focus_ring.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int spinnerSize = 20;
constexpr qreal cornerRadius = 10;
constexpr int iconGap = 8;
} // namespace

FilledButton::FilledButton(const QString& label, const QColor& background, std::function<void()> action,
                           QWidget* parent)
    : QAbstractButton(parent), m_background(background), m_action(std::move(action)),
      m_spin(new VisibleLoop(this, std::chrono::milliseconds(900))) {
    AccessibleInterfaces::install();
    // The loop starts unwanted, so the spinner does not run until setBusy(true). Each angleChanged
    // signal repaints the arc.
    m_spin->setWanted(false);
    connect(m_spin, &VisibleLoop::angleChanged, this, qOverload<>(&QWidget::update));
    setText(label);
    setFont(TextStyles::outfitMedium(16));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Clicks are guarded here as well, so the action never runs while busy even if a clicked
    // signal arrives. A null action is skipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_busy && m_action)
            m_action();
    });
}

void FilledButton::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Becoming busy while held down drops the pressed state and with it the darker fill.
    if (busy && isDown())
        setDown(false);
    m_spin->setWanted(busy);
    update();
}

void FilledButton::setBackground(const QColor& colour) {
    m_background = colour;
    update();
}

void FilledButton::setSpinnerColor(const QColor& colour) {
    m_spinnerColor = colour;
    update();
}

void FilledButton::setLabelFont(const QFont& font) {
    setFont(font);
    updateGeometry();
}

void FilledButton::setLabelColor(const QColor& colour) {
    m_labelColor = colour;
    update();
}

void FilledButton::setVerticalPadding(int padding) {
    m_verticalPadding = padding;
    updateGeometry();
}

QSize FilledButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // The height makes room for whichever is taller, the label or the spinner, so becoming busy
    // does not resize the button. For example, a 19-pixel font with padding 12 gives 20 + 24 = 44.
    // The width adds 32 pixels beyond the text and the icon room.
    const int contentHeight = qMax(metrics.height(), spinnerSize);
    const int iconRoom = icon().isNull() ? 0 : iconSize().width() + iconGap;
    return QSize(metrics.horizontalAdvance(text()) + iconRoom + 32, contentHeight + 2 * m_verticalPadding);
}

void FilledButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A button that cannot be pressed yet is shown faded.
    if (!isEnabled())
        painter.setOpacity(0.45);
    QColor fill = m_background;
    if (isDown() && !m_busy)
        fill = fill.darker(110);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(box, fill);
    if (hasFocus() && !m_busy)
        FocusRing::paint(painter, QRectF(rect()), cornerRadius);
    if (m_busy) {
        // The ring is inset by 1 inside the 20-pixel box, so the 2-pixel pen stays within it. On a
        // 200x44 button it spans (91, 13) to (109, 31).
        const QRectF ring(QPointF(width() / 2.0 - spinnerSize / 2.0 + 1, height() / 2.0 - spinnerSize / 2.0 + 1),
                          QSizeF(spinnerSize - 2, spinnerSize - 2));
        painter.setPen(QPen(m_spinnerColor, 2.0, Qt::SolidLine, Qt::RoundCap));
        // Qt arc angles are in sixteenths of a degree and run counter-clockwise, so negating the
        // loop's angle turns the 270-degree arc clockwise. A loop that is not running draws the
        // arc from a fixed start of 90.
        const int start = m_spin->isRunning() ? m_spin->angle() : 90;
        painter.drawArc(ring, -start * 16, 270 * 16);
        return;
    }
    painter.setPen(m_labelColor);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int iconRoom = icon().isNull() ? 0 : iconSize().width() + iconGap;
    // The label is elided to leave 8 pixels on each side, plus the icon's room.
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, width() - 16 - iconRoom);
    // Icon and label are centred together.
    const int left = (width() - iconRoom - metrics.horizontalAdvance(shown)) / 2;
    if (iconRoom > 0) {
        const QSize size = iconSize();
        icon().paint(&painter, QRect(QPoint(left, (height() - size.height()) / 2), size));
    }
    painter.drawText(QRect(left + iconRoom, 0, width() - left - iconRoom, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shown);
}

bool FilledButton::hitButton(const QPoint& position) const {
    // Refusing hits while busy stops mouse presses from pressing the button at all.
    return !m_busy && QAbstractButton::hitButton(position);
}

void FilledButton::keyPressEvent(QKeyEvent* event) {
    // Ignoring the event lets it pass to the parent, so Space and Enter neither press nor release
    // a busy button.
    if (m_busy) {
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FilledButton::keyReleaseEvent(QKeyEvent* event) {
    if (m_busy) {
        event->ignore();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}
