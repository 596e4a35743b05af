/*
 * Paints a fixed-size arc that a VisibleLoop turns about once a second. Each angleChanged signal
 * triggers a repaint, and paintEvent reads the angle and the theme colour afresh every time.
 */
#include "view/widgets/spinner.h"

#include "view/theme/theme_controller.h"
#include "view/transition/visible_loop.h"

#include <QPainter>

#include <algorithm>
#include <QVBoxLayout>

Spinner::Spinner(int side, Role colour, QWidget* parent)
    : QWidget(parent), m_colour(colour), m_turn(new VisibleLoop(this, std::chrono::milliseconds(1000))) {
    setFixedSize(side, side);
    connect(m_turn, &VisibleLoop::angleChanged, this, qOverload<>(&QWidget::update));
}

bool Spinner::isTurning() const {
    return m_turn->isRunning();
}

QWidget* Spinner::centredOnPage(int side, const QString& objectName, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    auto* spinner = new Spinner(side, &Theme::accent, holder);
    spinner->setObjectName(objectName);
    layout->addStretch();
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addStretch();
    return holder;
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is a ninth of the width, but never less than 2: a 27-pixel spinner gets 3, and a
    // 12-pixel one gets 2.
    const qreal stroke = std::max(2, width() / 9);
    painter.setPen(QPen(ThemeController::current().*m_colour, stroke, Qt::SolidLine, Qt::RoundCap));
    // Inset by half the stroke so the pen's outer edge stays inside the widget.
    const QRectF arc = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    const int angle = m_turn->isRunning() ? m_turn->angle() : 90;
    // Qt angles are in sixteenths of a degree, counter-clockwise, so the negation turns the arc
    // clockwise. The 270-degree sweep leaves a quarter gap, which rests at 90 while stopped.
    painter.drawArc(arc, -angle * 16, 270 * 16);
}
