#pragma once
// The splash screen's progress spinner: a turning arc in the colour that stands on the splash background. It
// stands still while animations are off.

#include <QWidget>

class QVariantAnimation;

class SplashSpinner : public QWidget {
    Q_OBJECT
public:
    SplashSpinner(int side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_angle = 90;
    QVariantAnimation* m_turn;
};
