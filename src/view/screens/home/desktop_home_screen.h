#pragma once
// The "VPN" page: the power button (connect, disconnect or cancel, by state), the status with the running time,
// the selected server's card, the public IP line, the red kill-switch banner while the internet is blocked, and
// the server select panel over a dim layer. Everything it shows is read from the connection controller and every
// action goes to it. On first display it feeds the engine's stages into the controller (once per main window).
// The running time ticks once a second only while the page is on screen (shown, its window not minimised) and the
// connection is up; the rings and the pulse run only while shown too.

#include "model/server.h"
#include "view/screens/home/desktop_server_select_panel.h"

#include "view/widgets/page_frame.h"

#include <QPointer>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class ConnectionController;
class KillSwitchBanner;
class PowerButton;
class PublicIpLine;
class QLabel;
class ServerCard;

class DesktopHomeScreen : public PageFrame {
    Q_OBJECT
public:
    static constexpr int maxContentWidth = 600;
    static constexpr qreal panelHeightShare = 0.65;

    DesktopHomeScreen(ConnectionController& connection, Clock& clock, QWidget* parent = nullptr);
    ~DesktopHomeScreen() override;

    // What the page shows, for tests and the accessibility tree.
    QString statusText() const;
    QString subtitleText() const;
    /// The running time as it stands, also while it is not on screen.
    QString durationText() const;
    QString ipText() const;
    bool durationTimerRunning() const;
    bool isPanelOpen() const { return m_panel != nullptr; }
    DesktopServerSelectPanel* panel() const { return m_panel; }
    QWidget* dimLayer() const { return m_dim; }
    PowerButton& powerButton() const { return *m_power; }
    ServerCard& serverCard() const { return *m_card; }
    KillSwitchBanner& banner() const { return *m_banner; }

    void openPanel();
    /// The dim layer's click: the panel goes at once, without its slide and without any change.
    void dismissPanel();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void applyTheme(const Theme& theme) override;

private:
    void firstDisplay();
    void redraw();
    void layOverlays();
    void startDurationTimer();
    void stopDurationTimer();
    void tick();
    void updateElapsed();
    void bannerClicked();
    bool isUp() const;
    bool isOnScreen() const;

    ConnectionController& m_connection;
    Clock& m_clock;
    PublicIpLine* m_ip;
    QLabel* m_logo;
    QWidget* m_statusCard;
    PowerButton* m_power;
    QLabel* m_status;
    QLabel* m_subtitle;
    ServerCard* m_card;
    QLabel* m_ipLabel;
    KillSwitchBanner* m_banner;
    QWidget* m_dim;
    QPointer<DesktopServerSelectPanel> m_panel;
    std::unique_ptr<ClockTimer> m_durationTimer;
    qint64 m_elapsedMs = 0;
    bool m_firstDisplayDone = false;
};
