#include "view/widgets/scrollable_page_body.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The desktop has no on-screen keyboard covering the page.
constexpr int keyboardInset = 0;
constexpr int bottomGap = 24;
} // namespace

ScrollablePageBody::ScrollablePageBody(QWidget* content, int maxContentWidth, QMargins insets, QWidget* parent)
    : QScrollArea(parent), m_content(content) {
    setObjectName(QStringLiteral("scrollablePageBody"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* viewport = new QWidget;
    auto* column = m_column = new QVBoxLayout(viewport);
    insets.setBottom(keyboardInset + bottomGap);
    column->setContentsMargins(insets);
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(content, 100);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    content->setMaximumWidth(maxContentWidth);
    setWidget(viewport);
}

void ScrollablePageBody::fillHeight() {
    // The spacers above and below give up their share; the content's row takes all the height.
    m_column->setStretch(0, 0);
    m_column->setStretch(1, 1);
    m_column->setStretch(2, 0);
    // Such a page does not scroll as a whole, so the body is no stop for Tab.
    setFocusPolicy(Qt::NoFocus);
}

bool ScrollablePageBody::isCompactHeight(const QWidget* context) {
    return context && context->window()->height() < compactHeightLimit;
}
