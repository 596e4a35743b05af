#pragma once
// The home page's power button: a circle 180 across with the power icon in a 220 x 220 area. Up, it is the
// accent colour with a soft glow and three rings that expand outwards for a few cycles after the tunnel came up (or
// the page was shown) and then rest: a tunnel is up all day, and a ring that never stops keeps the machine awake.
// Connecting, it is the faded accent and the whole button breathes between 95 % and 105 %; idle, it is grey. The
// rings and the breathing run only while the button is visible and its look needs them. Its accessible name is
// what pressing it does: "Connect", "Cancel connecting" or "Disconnect", or, while a press only tells the user to
// wait, what it waits for.

#include "controller/connection/tap_effect.h"
#include "view/screens/home/home_button.h"

#include <QPixmap>

class QVariantAnimation;

class PowerButton : public HomeButton {
    Q_OBJECT
public:
    enum class Look { Idle, Connecting, Up };
    static constexpr int side = 220;
    static constexpr int circle = 180;
    static constexpr int cycleMs = 2000;
    static constexpr int rippleCycles = 3;

    explicit PowerButton(QWidget* parent = nullptr);

    void setLook(Look look);
    Look look() const { return m_look; }
    void setTapEffect(TapEffect effect);
    TapEffect tapEffect() const { return m_effect; }
    bool ringsRunning() const;
    bool pulseRunning() const;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void updateAnimations();
    void updateAccessibleName();
    qreal pulseScale() const;

    Look m_look = Look::Idle;
    TapEffect m_effect = TapEffect::Connect;
    QVariantAnimation* m_ripple;
    QVariantAnimation* m_pulse;
    QPixmap m_icon;
    QString m_iconKey;
};
