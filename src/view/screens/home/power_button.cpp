/*
 * Paints the power button from its look and keeps its two animations in step with that look and
 * with visibility. The ripple loop drives the rings of the up look for a fixed number of cycles;
 * the pulse loop never ends and drives the breathing scale while connecting. Both only ask for
 * repaints, and paintEvent reads their current values. Look and tap effect are set separately by
 * the owner and both feed the accessible name.
 */
#include "view/screens/home/power_button.h"

#include "view/theme/theme_controller.h"
#include "view/transition/animation_policy.h"
#include "view/style/icon.h"
#include "view/screens/home/home_look.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace {
// Three rings a third of a cycle apart, so one is always partway through its growth.
constexpr qreal ringPhases[] = {0.0, 0.33, 0.66};

QVariantAnimation* makeLoop(QObject* parent, const char* name, int durationMs, int loops) {
    auto* animation = new QVariantAnimation(parent);
    animation->setObjectName(QLatin1String(name));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setLoopCount(loops);
    return animation;
}
} // namespace

PowerButton::PowerButton(QWidget* parent)
    : HomeButton(parent), m_ripple(makeLoop(this, "ripple", cycleMs, rippleCycles)),
      m_pulse(makeLoop(this, "pulse", 2 * cycleMs, -1)) {
    setObjectName(QStringLiteral("powerButton"));
    setFixedSize(side, side);
    updateAccessibleName();
    connect(m_ripple, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_pulse, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void PowerButton::setLook(Look look) {
    if (m_look == look)
        return;
    m_look = look;
    updateAccessibleName();
    updateAnimations();
    update();
}

void PowerButton::setTapEffect(TapEffect effect) {
    if (m_effect == effect)
        return;
    m_effect = effect;
    // The tap effect changes no pixels, so no repaint is asked for.
    updateAccessibleName();
}

void PowerButton::updateAccessibleName() {
    // What pressing it does now.
    switch (m_effect) {
    case TapEffect::Connect:
        setAccessibleName(tr("Connect"));
        break;
    case TapEffect::Disconnect:
        setAccessibleName(tr("Disconnect"));
        break;
    case TapEffect::Cancel:
        setAccessibleName(tr("Cancel connecting"));
        break;
    case TapEffect::Busy:
        setAccessibleName(m_look == Look::Up           ? tr("Disconnecting, please wait")
                          : m_look == Look::Connecting ? tr("Connecting, please wait")
                                                       : tr("Please wait"));
        break;
    }
}

bool PowerButton::ringsRunning() const {
    return m_ripple->state() == QAbstractAnimation::Running;
}

bool PowerButton::pulseRunning() const {
    return m_pulse->state() == QAbstractAnimation::Running;
}

void PowerButton::updateAnimations() {
    const bool live = isVisible() && Animations::enabled();
    const auto follow = [](QVariantAnimation* animation, bool run) {
        // A running animation is left alone so its phase carries on; a stopped one, including a
        // ripple that has finished its cycles, starts from the beginning, so each show or change
        // to up reruns the rings.
        if (run && animation->state() != QAbstractAnimation::Running)
            animation->start();
        else if (!run)
            animation->stop();
    };
    follow(m_ripple, live && m_look == Look::Up);
    follow(m_pulse, live && m_look == Look::Connecting);
}

void PowerButton::showEvent(QShowEvent* event) {
    HomeButton::showEvent(event);
    updateAnimations();
}

void PowerButton::hideEvent(QHideEvent* event) {
    HomeButton::hideEvent(event);
    updateAnimations();
}

bool PowerButton::hitButton(const QPoint& position) const {
    const QPointF offset = QPointF(position) - QRectF(rect()).center();
    // Only presses inside the drawn circle count: the corner at (0, 0) is about 156 pixels from
    // the centre (110, 110), beyond the radius of 90.
    return offset.x() * offset.x() + offset.y() * offset.y() <= (circle / 2.0) * (circle / 2.0);
}

qreal PowerButton::pulseScale() const {
    if (m_look != Look::Connecting)
        return 1.0;
    // There and back over two cycles, eased both ways.
    const qreal progress = m_pulse->currentValue().toReal();
    // The loop's 0 to 1 folds into a leg out and back: progress 0.25 gives leg 0.5 and scale 1.0;
    // progress 0.5 gives leg 1 and scale 1.05; 0 and 1 give 0.95.
    const qreal leg = progress < 0.5 ? progress * 2 : 2 - progress * 2;
    return 0.95 + 0.1 * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(leg);
}

void PowerButton::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    const qreal scale = pulseScale();
    painter.scale(scale, scale);

    QColor fill = theme.accent;
    QColor iconColour = theme.onAccent;
    if (m_look == Look::Up) {
        const qreal ripple = m_ripple->currentValue().toReal();
        for (qreal phase : ringPhases) {
            // Each ring's own progress t runs from 0 to 1: its diameter grows from 180 to 220, its
            // alpha falls from 0.6 to 0 and its pen from 2 to 0 pixels.
            const qreal t = std::fmod(ripple + phase, 1.0);
            QColor ring = theme.accent;
            ring.setAlphaF(float(0.6 * (1 - t)));
            const qreal diameter = circle + 40 * t;
            const qreal width = 2 * (1 - t);
            // A pen of width 0 would draw a one-pixel cosmetic line, so rings at their very end
            // are skipped.
            if (width <= 0.01)
                continue;
            painter.setPen(QPen(ring, width));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(0, 0), diameter / 2, diameter / 2);
        }
        QRadialGradient glow(QPointF(0, 0), circle / 2.0 + 18);
        QColor inner = theme.accent;
        inner.setAlphaF(0.35f);
        QColor outer = theme.accent;
        outer.setAlphaF(0.0f);
        // The gradient's radius is 108; the stop at 180/216, about 0.83, lands at 90, the circle's
        // edge, so the glow fades from there to nothing 18 pixels out, and the fill covers what
        // lies inside.
        glow.setColorAt(circle / (circle + 36.0), inner);
        glow.setColorAt(1.0, outer);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(QPointF(0, 0), circle / 2.0 + 18, circle / 2.0 + 18);
    } else if (m_look == Look::Connecting) {
        fill.setAlphaF(0.5f);
        iconColour.setAlphaF(0.9f);
    } else {
        const HomeColours colours = HomeColours::of(theme);
        fill = colours.idleCircle;
        iconColour = colours.idleIcon;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QPointF(0, 0), circle / 2.0, circle / 2.0);
    if (hasFocus()) {
        // Just outside the circle, in the text colour: it stands out from the page, the glow and the rings in
        // every look of both themes.
        painter.setPen(QPen(theme.text, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(0, 0), circle / 2.0 + 5, circle / 2.0 + 5);
    }
    const int iconSide = 64;
    // Drawn at full size and scaled with the breathing, so the icon is rendered once per colour.
    const qreal ratio = devicePixelRatioF() * 1.05;
    // The key holds colour and ratio, so the pixmap is rebuilt only when a look, theme or screen
    // change alters one of them.
    const QString key = QStringLiteral("%1 %2").arg(iconColour.rgba()).arg(ratio);
    if (key != m_iconKey) {
        m_icon = Icon::pixmap(QStringLiteral("power"), iconSide, iconColour, ratio);
        m_iconKey = key;
    }
    // An empty source rectangle draws the whole pixmap into the 64-unit square, which the
    // painter's scale then grows or shrinks.
    painter.drawPixmap(QRectF(-iconSide / 2.0, -iconSide / 2.0, iconSide, iconSide), m_icon, QRectF());
}
