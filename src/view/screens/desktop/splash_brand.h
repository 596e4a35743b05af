#pragma once
// The splash's look without its work: the logo, the line "Secure VPN for Desktop" and a spinner on the splash
// background. It paints its colours from the theme's roles itself, so it needs neither the style sheet nor
// anything start-up makes, and shows the logo and the line as the pictures the build drew (SplashArt), so it
// needs no SVG renderer or font either: the window shows it as its first frame, before start-up runs, and the
// splash screen is built on it.

#include <QWidget>

class QVBoxLayout;
class Spinner;

class SplashBrand : public QWidget {
    Q_OBJECT
public:
    explicit SplashBrand(QWidget* parent = nullptr);

    Spinner* spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent* event) override;
    /// Adds `widget` under the spinner.
    void addBelowSpinner(QWidget* widget);

private:
    Spinner* m_spinner;
    QVBoxLayout* m_layout;
};
