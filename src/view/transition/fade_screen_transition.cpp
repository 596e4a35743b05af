/*
 * Fades a page in by animating an opacity effect from 0 to 1 over durationMs, then removes the
 * effect and runs the callback; with animations off the callback runs at once.
 */
#include "view/transition/fade_screen_transition.h"

#include "view/transition/animation_policy.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

void FadeScreenTransition::animateIn(QWidget* page, std::function<void()> finished) const {
    if (!Animations::enabled()) {
        finished();
        return;
    }
    // Opacity is 0 before the effect is attached, so the page never shows at full strength before
    // the first frame.
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    // The page parents the effect and the animation and is the context of the connection, so if
    // the page goes first both go with it and the callback never runs.
    auto* animation = new QPropertyAnimation(effect, "opacity", page);
    animation->setDuration(durationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The effect is dropped afterwards: an opacity effect renders the page through an extra buffer.
    QObject::connect(animation, &QAbstractAnimation::finished, page, [page, finished = std::move(finished)] {
        page->setGraphicsEffect(nullptr);
        finished();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
