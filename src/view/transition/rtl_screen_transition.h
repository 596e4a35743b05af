#pragma once
// The new page is pushed on top, sliding in from the right edge to its place over 300 ms.

#include "view/transition/screen_transition.h"

class RtLScreenTransition : public ScreenTransition {
public:
    static constexpr int durationMs = 300;

    bool replacesCurrent() const override { return false; }
    void animateIn(QWidget* page, std::function<void()> finished) const override;
};
