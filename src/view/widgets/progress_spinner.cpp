/*
 * A square widget paints a 270-degree arc whose start angle follows an animation looping from 0 to
 * 360 each second. The animation runs only between show and hide and only with animations enabled;
 * otherwise the arc rests at 90 degrees.
 */
#include "view/widgets/progress_spinner.h"

#include "controller/theme_controller.h"
#include "transition/animation_policy.h"

#include <QPainter>
#include <QVariantAnimation>

ProgressSpinner::ProgressSpinner(int side, QWidget* parent) : QWidget(parent), m_turn(new QVariantAnimation(this)) {
    setFixedSize(side, side);
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toInt();
        update();
    });
}

bool ProgressSpinner::isTurning() const {
    return m_turn->state() == QAbstractAnimation::Running;
}

QColor ProgressSpinner::colour(const Theme& theme) const {
    return theme.accent;
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 4;
    painter.setPen(QPen(colour(ThemeController::current()), stroke, Qt::SolidLine, Qt::RoundCap));
    // Inset by half the 4-pixel pen so the stroke stays inside the widget.
    const QRectF arc = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.drawArc(arc, -m_angle * 16, 270 * 16);
}

void ProgressSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Animations::enabled())
        m_turn->start();
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
    // Stopping on hide keeps a hidden spinner from repainting, and isTurning then reports false.
    m_turn->stop();
    QWidget::hideEvent(event);
}
