#pragma once
// An on/off switch: a rounded track with a knob, accent when on. A checkable button, so Tab reaches it, Space
// flips it and `clicked(bool)` reports the user's move (setChecked from code does not).

#include <QAbstractButton>

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(46, 26); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
