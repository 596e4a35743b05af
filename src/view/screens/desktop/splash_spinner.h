#pragma once
// A progress spinner: a turning arc in the colour that stands on the splash background, or in the accent colour
// on ordinary pages. It stands still while animations are off.

#include <QWidget>

class QVariantAnimation;

class SplashSpinner : public QWidget {
    Q_OBJECT
public:
    enum class Colour { onSplash, accent };
    SplashSpinner(int side, QWidget* parent = nullptr, Colour colour = Colour::onSplash);

    /// An accent spinner named `objectName`, centred in a holder that takes whatever room it is given.
    static QWidget* centredOnPage(int side, const QString& objectName, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Colour m_colour;
    int m_angle = 90;
    QVariantAnimation* m_turn;
};
