#pragma once
// One product on the products page: its picture (or a round icon), name, title, description and a full-width
// button with its call to action. The button runs `open` with the product's link; a product without a link
// has no button.

#include "model/product.h"

#include <QFrame>

#include <functional>

class QLabel;

class ProductCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int cardWidth = 380;
    static constexpr int pictureSize = 48;

    /// `position` counts from 0 in list order; it picks the stand-in icon.
    ProductCard(const Product& product, int position, std::function<void(const QString& link)> open,
                QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showPicture();
    void applyTheme();

    QString m_pictureUrl;
    QString m_standInIcon;
    QLabel* m_picture;
};
