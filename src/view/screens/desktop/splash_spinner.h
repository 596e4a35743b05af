#pragma once
// The progress spinner: a turning arc in the colour that stands on the splash background, or in the accent on
// ordinary pages. It turns only while it can be seen (not under a dialog, not in a hidden or minimised window)
// and stands still while animations are off.

#include <QWidget>

class VisibleLoop;

class SplashSpinner : public QWidget {
    Q_OBJECT
public:
    enum class Role { onSplash, accent };
    SplashSpinner(int side, QWidget* parent = nullptr, Role role = Role::onSplash);

    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Role m_role;
    VisibleLoop* m_turn;
};
