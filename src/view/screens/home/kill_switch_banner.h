#pragma once
// The red strip over the top of the home page while the kill switch holds the internet blocked: a shield, the
// title "Kill Switch Active", what the user can do about it, and an arrow. A click asks for a reconnect.

#include "view/screens/home/home_button.h"

class KillSwitchBanner : public HomeButton {
    Q_OBJECT
public:
    static constexpr int height = 72;

    explicit KillSwitchBanner(QWidget* parent = nullptr);

    static QString title();
    static QString message();

protected:
    void paintEvent(QPaintEvent* event) override;
};
