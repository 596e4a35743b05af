#include "view/widgets/scrollable_page_body.h"

#include "view/widgets/accessible_interfaces.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The desktop has no on-screen keyboard covering the page.
constexpr int keyboardInset = 0;
constexpr int bottomGap = 24;
} // namespace

ScrollablePageBody::ScrollablePageBody(QWidget* content, int maxContentWidth, QMargins insets, QWidget* parent,
                                       bool fill)
    : QScrollArea(parent), m_content(content) {
    AccessibleInterfaces::install();
    setObjectName(QStringLiteral("scrollablePageBody"));
    // Not a stop of its own: Tab goes to the controls in it, and the body scrolls to each.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* viewport = new QWidget;
    auto* column = new QVBoxLayout(viewport);
    insets.setBottom(keyboardInset + bottomGap);
    column->setContentsMargins(insets);
    if (!fill)
        column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(content, 100);
    row->addStretch(1);
    column->addLayout(row, fill ? 1 : 0);
    if (!fill)
        column->addStretch(1);
    content->setMaximumWidth(maxContentWidth);
    setWidget(viewport);
    // A page that fills the height does not scroll as a whole, so the body is no stop for Tab.
    if (fill)
        setFocusPolicy(Qt::NoFocus);
}

bool ScrollablePageBody::isCompactHeight(const QWidget* context) {
    return context && context->window()->height() < compactHeightLimit;
}
