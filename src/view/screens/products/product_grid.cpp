/*
 * Lays out the given cards in a centred grid whose column count follows the widget's width.
 * setCards and resizeEvent compute that count. arrange rebuilds the grid only when the count
 * changes, placing the cards in the inner columns between two stretching columns.
 */
#include "view/screens/products/product_grid.h"

#include "view/screens/products/product_card.h"

#include <QGridLayout>
#include <QResizeEvent>

ProductGrid::ProductGrid(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(gap);
}

void ProductGrid::setCards(const QList<QWidget*>& cards) {
    m_cards = cards;
    for (QWidget* card : cards)
        card->setParent(this);
    m_columns = 0;
    // Resetting m_columns forces a rebuild even when the count is unchanged. The count is (width +
    // 24) / 404 and at least 1; for example, width 808 gives 832 / 404 = 2 columns.
    arrange(std::max(1, (width() + gap) / (ProductCard::cardWidth + gap)));
}

void ProductGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(std::max(1, (event->size().width() + gap) / (ProductCard::cardWidth + gap)));
}

void ProductGrid::arrange(int columns) {
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (QWidget* card : m_cards)
        m_grid->removeWidget(card);
    // Empty stretching columns on both sides keep the rows centred.
    for (int i = 0; i < m_grid->columnCount(); ++i)
        m_grid->setColumnStretch(i, 0);
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        // Card i goes to row i / columns and column i % columns + 1, leaving column 0 for the left
        // stretch; with 2 columns, card 3 lands in row 1, column 2.
        m_grid->addWidget(m_cards[i], static_cast<int>(i / columns), static_cast<int>(i % columns) + 1);
        m_cards[i]->show();
    }
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(columns + 1, 1);
}
