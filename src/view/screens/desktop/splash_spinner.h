#pragma once
// The progress spinner: a turning arc in the colour that stands on the splash background, or in the accent on
// ordinary pages. It stands still while animations are off.

#include <QWidget>

class QVariantAnimation;

class SplashSpinner : public QWidget {
    Q_OBJECT
public:
    enum class Role { onSplash, accent };
    SplashSpinner(int side, QWidget* parent = nullptr, Role role = Role::onSplash);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Role m_role;
    int m_angle = 90;
    QVariantAnimation* m_turn;
};
