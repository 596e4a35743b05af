#pragma once
// A painted control of the home page that acts like a button: reachable by Tab, clicked by the mouse, Space or
// Enter, with a hand cursor. Subclasses paint it and draw their own focus mark while hasFocus().

#include <QAbstractButton>

class HomeButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HomeButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
