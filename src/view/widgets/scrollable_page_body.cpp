#include "view/widgets/scrollable_page_body.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The desktop has no on-screen keyboard covering the page.
constexpr int keyboardInset = 0;
constexpr int bottomGap = 24;
} // namespace

ScrollablePageBody::ScrollablePageBody(QWidget* content, int maxContentWidth, QMargins insets, QWidget* parent,
                                       Placement placement)
    : QScrollArea(parent), m_content(content) {
    setObjectName(QStringLiteral("scrollablePageBody"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* viewport = new QWidget;
    auto* column = new QVBoxLayout(viewport);
    insets.setBottom(keyboardInset + bottomGap);
    column->setContentsMargins(insets);
    const bool centred = placement == Placement::centred;
    if (centred)
        column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(content, 100);
    row->addStretch(1);
    column->addLayout(row, centred ? 0 : 1);
    if (centred)
        column->addStretch(1);
    content->setMaximumWidth(maxContentWidth);
    setWidget(viewport);
}

bool ScrollablePageBody::isCompactHeight(const QWidget* context) {
    return context && context->window()->height() < compactHeightLimit;
}
