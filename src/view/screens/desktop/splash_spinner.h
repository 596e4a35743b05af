#pragma once
// The splash screen's progress spinner: a turning arc in the colour that stands on the splash background. It
// turns only while it can be seen (not under a dialog, not in a hidden or minimised window) and stands still
// while animations are off.

#include <QWidget>

class VisibleLoop;

class SplashSpinner : public QWidget {
    Q_OBJECT
public:
    SplashSpinner(int side, QWidget* parent = nullptr);

    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VisibleLoop* m_turn;
};
