#pragma once
// How a page enters the navigator: whether it takes the current page's place, and its entrance animation.

#include <functional>

class QWidget;

class ScreenTransition {
public:
    virtual ~ScreenTransition() = default;
    /// True when the new page replaces the current one instead of covering it.
    virtual bool replacesCurrent() const = 0;
    /// Starts the entrance of `page`, already on top and visible. `finished` runs once the page is in place;
    /// at once when animations are off. It does not run when the page goes away first.
    virtual void animateIn(QWidget* page, std::function<void()> finished) const = 0;
};
