/*
 * Slides a page in from one page-width to its right back to its current position over durationMs,
 * slowing as it arrives; with animations off the callback runs at once.
 */
#include "view/transition/rtl_screen_transition.h"

#include "view/transition/animation_policy.h"

#include <QPropertyAnimation>
#include <QWidget>

void RtLScreenTransition::animateIn(QWidget* page, std::function<void()> finished) const {
    if (!Animations::enabled()) {
        finished();
        return;
    }
    const QPoint place = page->pos();
    auto* animation = new QPropertyAnimation(page, "pos", page);
    animation->setDuration(durationMs);
    // E.g. a page at (0, 0) that is 400 wide starts at (400, 0) and ends at (0, 0).
    animation->setStartValue(place + QPoint(page->width(), 0));
    animation->setEndValue(place);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QAbstractAnimation::finished, page, std::move(finished));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
