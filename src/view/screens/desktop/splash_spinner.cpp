#include "view/screens/desktop/splash_spinner.h"

#include "controller/theme_controller.h"
#include "transition/animation_policy.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

SplashSpinner::SplashSpinner(int side, QWidget* parent, Colour colour)
    : QWidget(parent), m_colour(colour), m_turn(new QVariantAnimation(this)) {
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

QWidget* SplashSpinner::centredOnPage(int side, const QString& objectName, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    auto* spinner = new SplashSpinner(side, holder, Colour::accent);
    spinner->setObjectName(objectName);
    layout->addStretch();
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addStretch();
    return holder;
}

void SplashSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max(2, width() / 9);
    const Theme& theme = ThemeController::current();
    painter.setPen(
        QPen(m_colour == Colour::accent ? theme.accent : theme.onSplash, stroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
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
