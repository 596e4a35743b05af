#pragma once
// A turning arc in one of the theme's colours (read when painted). It turns only while it can be seen (not under a
// dialog or another page, not in a hidden or minimised window) and stands still while animations are off.

#include "view/theme/theme.h"

#include <QWidget>

class VisibleLoop;

class Spinner : public QWidget {
    Q_OBJECT
public:
    using Role = QColor Theme::*;

    Spinner(int side, Role colour, QWidget* parent = nullptr);

    bool isTurning() const;
    /// An accent spinner named `objectName`, centred in a holder that takes the room it is given.
    static QWidget* centredOnPage(int side, const QString& objectName, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Role m_colour;
    VisibleLoop* m_turn;
};
