#include "view/widgets/spinner.h"

#include "controller/theme_controller.h"
#include "transition/visible_loop.h"

#include <QPainter>

Spinner::Spinner(int side, Role colour, QWidget* parent)
    : QWidget(parent), m_colour(colour), m_turn(new VisibleLoop(this, std::chrono::milliseconds(1000))) {
    setFixedSize(side, side);
    connect(m_turn, &VisibleLoop::angleChanged, this, qOverload<>(&QWidget::update));
}

bool Spinner::isTurning() const {
    return m_turn->isRunning();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 4;
    painter.setPen(QPen(ThemeController::current().*m_colour, stroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    const int angle = m_turn->isRunning() ? m_turn->angle() : 90;
    painter.drawArc(arc, -angle * 16, 270 * 16);
}
