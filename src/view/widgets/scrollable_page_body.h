#pragma once
// A page's scrolling body: the content column, centred and at most `maxContentWidth` wide, in a vertical scroll
// area at least as tall as the room it is given, so short content stays centred and long content scrolls. The
// bottom inset is 24 plus the height an on-screen keyboard covers (none on the desktop).

#include <QMargins>
#include <QScrollArea>

class ScrollablePageBody : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int compactHeightLimit = 700;

    enum class Placement { centred, fromTop };

    /// `fromTop`: the content starts at the top and is given the whole height (lists and settings pages).
    ScrollablePageBody(QWidget* content, int maxContentWidth, QMargins insets, QWidget* parent = nullptr,
                       Placement placement = Placement::centred);

    QWidget* content() const { return m_content; }

    /// True when the window holding `context` is less than 700 logical pixels high.
    static bool isCompactHeight(const QWidget* context);

private:
    QWidget* m_content;
};
