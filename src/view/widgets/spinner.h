#pragma once
// A turning arc in one of the theme's colours (read when painted). It stands still while animations are off.

#include "controller/theme_controller_theme.h"

#include <QWidget>

class QVariantAnimation;

class Spinner : public QWidget {
    Q_OBJECT
public:
    using Role = QColor Theme::*;

    Spinner(int side, Role colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Role m_colour;
    int m_angle = 90;
    QVariantAnimation* m_turn;
};
