#pragma once
// The new page fades in over 100 ms; by default it replaces the current page, or covers it when `replace` is
// false.

#include "view/transition/screen_transition.h"

class FadeScreenTransition : public ScreenTransition {
public:
    static constexpr int durationMs = 100;

    explicit FadeScreenTransition(bool replace = true) : m_replace(replace) {}
    bool replacesCurrent() const override { return m_replace; }
    void animateIn(QWidget* page, std::function<void()> finished) const override;

private:
    bool m_replace;
};
