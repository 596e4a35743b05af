/*
 * Draws a 270° arc in the theme's onSplash colour and turns it once a second while the widget is
 * shown, but only when animations are enabled. Otherwise the arc stays at its starting angle.
 */
#include "view/screens/desktop/splash_spinner.h"

#include "controller/theme_controller.h"
#include "transition/animation_policy.h"

#include <QPainter>
#include <QVariantAnimation>

// The animation runs from 0 to 360 over 1000 ms and loops forever; each value becomes the angle
// and triggers a repaint.
SplashSpinner::SplashSpinner(int side, QWidget* parent) : QWidget(parent), m_turn(new QVariantAnimation(this)) {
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

void SplashSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 4;
    painter.setPen(QPen(ThemeController::current().onSplash, stroke, Qt::SolidLine, Qt::RoundCap));
    // Insetting by half the stroke keeps the whole pen inside the widget's square.
    const QRectF arc = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Qt measures arc angles in sixteenths of a degree, counter-clockwise; negating the angle
    // turns the arc clockwise as the value grows, and the 270° sweep leaves a quarter open.
    painter.drawArc(arc, -m_angle * 16, 270 * 16);
}

void SplashSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Animations::enabled())
        m_turn->start();
}

void SplashSpinner::hideEvent(QHideEvent* event) {
    m_turn->stop();
    QWidget::hideEvent(event);
}
