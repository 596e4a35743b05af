/*
 * A push button with a rounded painted fill and a centred label, whose action runs on click unless
 * busy. setBusy swaps the label for a spinner, drops the focus ring and refuses mouse hits and
 * keys. updateSpinner starts or stops the looping animation whose angle paintEvent reads.
 */
#include "view/widgets/plain_btn.h"

#include "transition/animation_policy.h"
#include "utils/my_font.h"
#include "view/widgets/focus_ring.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
constexpr int spinnerSize = 20;
constexpr qreal cornerRadius = 10;
} // namespace

PlainBtn::PlainBtn(const QString& label, const QColor& background, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_background(background), m_action(std::move(action)) {
    setText(label);
    setFont(MyFont::outfitMedium(16));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The busy test sits here too, so a click emitted another way, such as click(), runs nothing
    // while busy.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_busy && m_action)
            m_action();
    });
}

void PlainBtn::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // A press held when busy begins is released, so the darker pressed fill goes.
    if (busy && isDown())
        setDown(false);
    updateSpinner();
    update();
}

void PlainBtn::setBackground(const QColor& colour) {
    m_background = colour;
    update();
}

void PlainBtn::setSpinnerColor(const QColor& colour) {
    m_spinnerColor = colour;
    update();
}

void PlainBtn::setLabelFont(const QFont& font) {
    setFont(font);
    updateGeometry();
}

void PlainBtn::setLabelColor(const QColor& colour) {
    m_labelColor = colour;
    update();
}

void PlainBtn::setVerticalPadding(int padding) {
    m_verticalPadding = padding;
    updateGeometry();
}

QSize PlainBtn::sizeHint() const {
    const QFontMetrics metrics(font());
    const int contentHeight = qMax(metrics.height(), spinnerSize);
    return QSize(metrics.horizontalAdvance(text()) + 32, contentHeight + 2 * m_verticalPadding);
}

void PlainBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_background;
    if (isDown() && !m_busy)
        fill = fill.darker(110);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(box, fill);
    if (hasFocus() && !m_busy)
        FocusRing::paint(painter, QRectF(rect()), cornerRadius);
    if (m_busy) {
        const QRectF ring(QPointF(width() / 2.0 - spinnerSize / 2.0 + 1, height() / 2.0 - spinnerSize / 2.0 + 1),
                          QSizeF(spinnerSize - 2, spinnerSize - 2));
        painter.setPen(QPen(m_spinnerColor, 2.0, Qt::SolidLine, Qt::RoundCap));
        const int start = m_spin ? m_spin->currentValue().toInt() : 90;
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
        // turns the arc clockwise as the value grows; 270 degrees leave a quarter gap.
        painter.drawArc(ring, -start * 16, 270 * 16);
        return;
    }
    painter.setPen(m_labelColor);
    painter.setFont(font());
    const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - 16);
    painter.drawText(rect(), Qt::AlignCenter, shown);
}

bool PlainBtn::hitButton(const QPoint& position) const {
    // While busy no point counts as inside, so mouse presses never press the button.
    return !m_busy && QAbstractButton::hitButton(position);
}

void PlainBtn::keyPressEvent(QKeyEvent* event) {
    if (m_busy) {
        // The key is ignored rather than swallowed, so the parent still gets it while the button
        // waits.
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PlainBtn::keyReleaseEvent(QKeyEvent* event) {
    if (m_busy) {
        event->ignore();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void PlainBtn::updateSpinner() {
    // The animation is made once on first need and kept as a child; with animations off the arc is
    // drawn still.
    if (m_busy && Animations::enabled()) {
        if (!m_spin) {
            m_spin = new QVariantAnimation(this);
            m_spin->setStartValue(0);
            m_spin->setEndValue(360);
            m_spin->setDuration(900);
            m_spin->setLoopCount(-1);
            connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        }
        m_spin->start();
    } else if (m_spin) {
        // Stopping leaves the last value in place until busy returns and start() runs again from
        // 0.
        m_spin->stop();
    }
}
