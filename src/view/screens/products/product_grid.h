#pragma once
// The products page's cards in rows that wrap: as many 380-wide cards side by side as fit, 24 apart, in list
// order, the rows centred.

#include <QWidget>

class QGridLayout;

class ProductGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 24;

    explicit ProductGrid(QWidget* parent = nullptr);
    /// Takes the cards, in order.
    void setCards(const QList<QWidget*>& cards);
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    QList<QWidget*> m_cards;
    QGridLayout* m_grid;
    int m_columns = 0;
};
