#include "view/screens/desktop/splash_spinner.h"

#include "controller/theme_controller.h"
#include "transition/visible_loop.h"

#include <QPainter>

SplashSpinner::SplashSpinner(int side, QWidget* parent, Role role)
    : QWidget(parent), m_role(role), m_turn(new VisibleLoop(this, std::chrono::milliseconds(1000))) {
    setFixedSize(side, side);
    connect(m_turn, &VisibleLoop::angleChanged, this, qOverload<>(&QWidget::update));
}

bool SplashSpinner::isTurning() const {
    return m_turn->isRunning();
}

void SplashSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 4;
    const Theme& theme = ThemeController::current();
    painter.setPen(QPen(m_role == Role::accent ? theme.accent : theme.onSplash, stroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    const int angle = m_turn->isRunning() ? m_turn->angle() : 90;
    painter.drawArc(arc, -angle * 16, 270 * 16);
}
