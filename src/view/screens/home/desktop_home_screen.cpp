/*
 * Runs the VPN home page: a status card holding the power button, the server card, the public IP
 * line, a kill-switch banner and a server-select panel opened over a dimming layer. redraw
 * rebuilds every label and look from the ConnectionController each time one of its signals fires.
 * The first show installs a window event filter, subscribes to engine stages and starts the IP
 * lookup. A one-second timer on the shared clock advances the running time, but only while the
 * tunnel is up and the page is actually on screen. layOverlays places the banner, dim layer and
 * panel by hand on each resize, since they are not in the layout.
 */
#include "view/screens/home/desktop_home_screen.h"

#include "controller/connection/connection_controller.h"
#include "controller/public_ip_line.h"
#include "model/traffic_text.h"
#include "view/theme/theme_controller.h"
#include "service/vpn_stage.h"
#include "core/clock.h"
#include "core/detached_task.h"
#include "service/flag_cache.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/screens/home/desktop_server_select_panel.h"
#include "view/screens/home/home_look.h"
#include "view/screens/home/kill_switch_banner.h"
#include "view/screens/home/power_button.h"
#include "view/screens/home/server_card.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {
// The layer under the open panel: dims the page and closes the panel when clicked.
class DimLayer : public QWidget {
public:
    DimLayer(std::function<void()> onClick, QWidget* parent) : QWidget(parent), m_onClick(std::move(onClick)) {
        setObjectName(QStringLiteral("panelDimLayer"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), HomeColours::of(ThemeController::current()).dim);
    }
    // The press is accepted so it does not propagate to the page beneath; a click anywhere on the
    // layer closes the panel.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// HexArgb keeps the alpha. For example, opaque red gives "color: #ffff0000;".
QString colourRule(const QColor& colour) {
    return QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb));
}
} // namespace

// The content is capped at maxContentWidth with insets of 40/24/40/16. The power button and both
// status labels are children of the status card. The dim layer's callback closes the panel.
DesktopHomeScreen::DesktopHomeScreen(ConnectionController& connection, Clock& clock, QWidget* parent)
    : PageFrame(
          Options().onMainBackground().filling().contentWidth(maxContentWidth).withInsets(QMargins(40, 24, 40, 16)),
          parent),
      m_connection(connection), m_clock(clock), m_ip(new PublicIpLine(connection, clock, this)),
      m_logo(new QLabel(this)), m_statusCard(new QWidget(this)), m_power(new PowerButton(m_statusCard)),
      m_status(new QLabel(m_statusCard)), m_subtitle(new QLabel(m_statusCard)), m_card(new ServerCard(this)),
      m_ipLabel(new QLabel(this)), m_banner(new KillSwitchBanner(this)),
      m_dim(new DimLayer([this] { dismissPanel(); }, this)) {
    setObjectName(QStringLiteral("homeScreen"));
    setAccessibleName(tr("VPN"));
    m_logo->setObjectName(QStringLiteral("homeLogo"));
    m_status->setObjectName(QStringLiteral("homeStatus"));
    m_subtitle->setObjectName(QStringLiteral("homeSubtitle"));
    m_ipLabel->setObjectName(QStringLiteral("homeIp"));
    m_statusCard->setObjectName(QStringLiteral("homeStatusCard"));
    m_statusCard->setProperty("kind", QStringLiteral("card"));
    // Without WA_StyledBackground, a plain QWidget does not paint the background its style sheet
    // gives it.
    m_statusCard->setAttribute(Qt::WA_StyledBackground);

    m_status->setFont(TextStyles::outfitBold(24));
    m_status->setAlignment(Qt::AlignCenter);
    m_subtitle->setFont(TextStyles::outfitMedium(15));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_ipLabel->setFont(TextStyles::outfitRegular(13));
    m_ipLabel->setAlignment(Qt::AlignCenter);
    m_ipLabel->setProperty("kind", QStringLiteral("secondary"));
    m_ipLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_logo->setAlignment(Qt::AlignCenter);

    auto* statusLayout = new QVBoxLayout(m_statusCard);
    statusLayout->setContentsMargins(24, 20, 24, 24);
    statusLayout->setSpacing(6);
    statusLayout->addWidget(m_power, 0, Qt::AlignHCenter);
    statusLayout->addSpacing(4);
    statusLayout->addWidget(m_status);
    statusLayout->addWidget(m_subtitle);

    // The two stretches centre the status card and server card between the logo at the top and the
    // IP line at the bottom.
    QVBoxLayout* column = this->column();
    column->setSpacing(0);
    column->addWidget(m_logo);
    column->addStretch(1);
    column->addWidget(m_statusCard);
    column->addSpacing(20);
    column->addWidget(m_card);
    column->addStretch(1);
    column->addSpacing(16);
    column->addWidget(m_ipLabel);

    // The banner and dim layer sit outside the layout; layOverlays positions them and redraw or
    // openPanel shows them.
    m_banner->hide();
    m_dim->hide();
    setTabOrder(m_power, m_card);

    connect(m_power, &QAbstractButton::clicked, this,
            [this] { startDetached("home connect", m_connection.onTryConnect()); });
    connect(m_card, &QAbstractButton::clicked, this, &DesktopHomeScreen::openPanel);
    connect(m_banner, &QAbstractButton::clicked, this, &DesktopHomeScreen::bannerClicked);
    connect(&m_connection, &ConnectionController::vpnStateChanged, this, &DesktopHomeScreen::redraw);
    connect(&m_connection, &ConnectionController::selectedServerChanged, this, &DesktopHomeScreen::redraw);
    connect(&m_connection, &ConnectionController::phaseChanged, this, &DesktopHomeScreen::redraw);
    connect(&m_connection, &ConnectionController::serverRespondingChanged, this, &DesktopHomeScreen::redraw);
    connect(&m_connection, &ConnectionController::durationDisplayStarted, this, &DesktopHomeScreen::startDurationTimer);
    connect(&m_connection, &ConnectionController::durationDisplayStopped, this, &DesktopHomeScreen::stopDurationTimer);
    connect(m_ip, &PublicIpLine::textChanged, m_ipLabel, &QLabel::setText);
    // There may be no flag cache. When there is one, the card repaints when a flag arrives, so a
    // flag missing at first draw appears later.
    if (FlagCache* flags = FlagCache::instance())
        connect(flags, &FlagCache::flagCached, m_card, qOverload<>(&QWidget::update));

    // redraw runs before the first show so that every label already holds its text.
    redraw();
}

DesktopHomeScreen::~DesktopHomeScreen() = default;

// The page counts as up while the controller asks to hold the connected look, even when the state
// is no longer Connected.
bool DesktopHomeScreen::isUp() const {
    return m_connection.vpnState() == VpnStage::Connected || m_connection.holdConnectedUi();
}

QString DesktopHomeScreen::statusText() const {
    return m_status->text();
}

QString DesktopHomeScreen::subtitleText() const {
    return m_subtitle->text();
}

QString DesktopHomeScreen::durationText() const {
    return TrafficText::duration(m_elapsedMs);
}

QString DesktopHomeScreen::ipText() const {
    return m_ipLabel->text();
}

bool DesktopHomeScreen::durationTimerRunning() const {
    return m_durationTimer && m_durationTimer->isActive();
}

// The first show alone runs firstDisplay; every later show only restarts the running-time timer if
// the tunnel is up.
void DesktopHomeScreen::showEvent(QShowEvent* event) {
    PageFrame::showEvent(event);
    if (!m_firstDisplayDone) {
        m_firstDisplayDone = true;
        firstDisplay();
    } else if (isUp()) {
        // The time did not tick while the page was away; it catches up at once.
        startDurationTimer();
    }
    redraw();
}

bool DesktopHomeScreen::isOnScreen() const {
    // A minimised window keeps its widgets "visible" in Qt's sense, but nobody sees the time there.
    return isVisible() && !window()->isMinimized();
}

// Only the window's state changes are acted on, and the filter is installed in firstDisplay.
// Minimising cancels the timer; restoring while up restarts it. Events still pass through to
// PageFrame.
bool DesktopHomeScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::WindowStateChange) {
        if (!isOnScreen())
            cancelTimer(m_durationTimer);
        else if (isUp())
            startDurationTimer(); // the time did not tick while minimised; it catches up at once
    }
    return PageFrame::eventFilter(watched, event);
}

void DesktopHomeScreen::firstDisplay() {
    window()->installEventFilter(this);
    m_connection.subscribeToEngineStages();
    m_ip->lookUp();
    // After the first frame: a tunnel found up at start shows its running time at once.
    QTimer::singleShot(0, this, [this] {
        if (m_connection.vpnState() != VpnStage::Connected)
            return;
        if (!m_connection.connectionStartTime())
            m_connection.connectedTime();
        startDurationTimer();
    });
}

void DesktopHomeScreen::startDurationTimer() {
    // The early return stops repeated durationDisplayStarted signals or shows from stacking
    // timers. Off screen, only the start time is settled; the timer waits for the page to come
    // back.
    if (durationTimerRunning())
        return;
    if (!m_connection.connectionStartTime())
        m_connection.connectedTime();
    if (!isOnScreen())
        return; // showEvent or the window's restore starts it when the page comes back
    // The elapsed time and labels are brought up to date at once, so the first second shows the
    // real time rather than waiting for the first tick.
    updateElapsed();
    redraw();
    // On the clock's shared grid: the engine's periodic status check wakes with this tick, not at a phase of its own.
    m_durationTimer = m_clock.createTickTimer();
    connect(m_durationTimer.get(), &ClockTimer::timeout, this, &DesktopHomeScreen::tick);
    m_durationTimer->start(Millis(1000));
}

void DesktopHomeScreen::stopDurationTimer() {
    // Destroying the timer stops it. The elapsed time goes back to 0 and redraw puts the subtitle
    // right.
    m_durationTimer.reset();
    m_elapsedMs = 0;
    redraw();
}

void DesktopHomeScreen::tick() {
    if (!isOnScreen() || !isUp()) {
        // Elapsed keeps its last value; a "disconnected" resets it through stopDurationTimer. The timer stops at
        // once: its deferred delete can wait behind a nested event loop while further ticks fall due.
        cancelTimer(m_durationTimer);
        redraw();
        return;
    }
    updateElapsed();
    // Only the running time changes from second to second: setting the rest again would repaint the status card
    // and the server card every second.
    m_subtitle->setText(durationText());
    m_ip->refreshIfDue();
}

// Without a start time, m_elapsedMs keeps its previous value. For example, a start 65 seconds
// before the clock's now gives 65000.
void DesktopHomeScreen::updateElapsed() {
    if (const std::optional<QDateTime> start = m_connection.connectionStartTime())
        m_elapsedMs = start->msecsTo(m_clock.now());
}

// The status is chosen in order. Connecting wins over everything. Then up with the server not
// responding shows "Not responding" in the blocked colour, while the power button keeps its Up
// look. Then up alone shows Connected in the accent colour. Then a kill switch shows Kill Switch
// Active. Anything else shows Disconnected in text colour.
void DesktopHomeScreen::redraw() {
    const Theme& theme = ThemeController::current();
    const bool up = isUp();
    const bool blocked = m_connection.vpnState() == VpnStage::KillSwitchActive;
    const bool connecting = m_connection.checkConnecting();

    m_power->setLook(up ? PowerButton::Look::Up
                        : (connecting ? PowerButton::Look::Connecting : PowerButton::Look::Idle));
    m_power->setTapEffect(m_connection.tapEffect());
    QString status = tr("Disconnected");
    QColor statusColour = theme.text;
    if (connecting) {
        status = tr("Connecting...");
    } else if (up && !m_connection.serverResponding()) {
        // The tunnel (and a kill switch) stays in place: the server may come back, and nothing leaks meanwhile.
        status = tr("Not responding");
        statusColour = HomeColours::of(theme).blocked;
    } else if (up) {
        status = tr("Connected");
        statusColour = theme.accent;
    } else if (blocked) {
        status = tr("Kill Switch Active");
        statusColour = HomeColours::of(theme).blocked;
    }
    m_status->setText(status);
    m_status->setStyleSheet(colourRule(statusColour));
    m_subtitle->setText(up ? durationText() : tr("Tap the button to connect"));
    // A screen reader hears the same status through the power button's description.
    m_power->setAccessibleDescription(status);

    m_card->setServer(m_connection.selectedServer());
    m_card->setUp(up);
    m_banner->setVisible(blocked);
    // The banner is raised over the laid-out widgets. When a panel is open, the dim layer and
    // panel are raised afterwards, so they stay above the banner.
    if (blocked)
        m_banner->raise();
    if (m_panel) {
        m_dim->raise();
        m_panel->raise();
    }

    // A redraw asks again only while the page shows, and the line itself keeps that to once in 30 seconds.
    if (m_firstDisplayDone && isVisible())
        m_ip->refreshIfDue();
    m_ipLabel->setText(m_ip->text());
}

void DesktopHomeScreen::applyTheme(const Theme& theme) {
    // The logo is drawn 50 high at the current ratio, with the dark or light variant chosen by the
    // theme.
    m_logo->setPixmap(Icon::logo(theme.dark ? QStringLiteral("korvanedark") : QStringLiteral("korvanelight"), 50,
                                 devicePixelRatioF()));
    m_subtitle->setStyleSheet(colourRule(theme.secondaryText));
    if (m_panel)
        m_panel->applyTheme(theme);
    redraw();
    update();
}

void DesktopHomeScreen::bannerClicked() {
    // A reconnect from the hold needs a server to connect to.
    if (m_connection.selectedServer())
        startDetached("home reconnect", m_connection.onTryConnect());
}

// A second open while a panel exists does nothing. The panel's close callback holds a QPointer, so
// it does nothing once the screen is gone. The dim layer goes up first, layOverlays sizes the
// panel before it shows, and the panel is raised last so it sits above the dim layer.
void DesktopHomeScreen::openPanel() {
    if (m_panel)
        return;
    m_panel = new DesktopServerSelectPanel(
        m_connection,
        [self = QPointer<DesktopHomeScreen>(this)] {
            if (self)
                self->dismissPanel();
        },
        this);
    m_dim->show();
    m_dim->raise();
    layOverlays();
    m_panel->show();
    m_panel->raise();
}

// m_panel is cleared before anything else, so a second dismiss, whether from the dim layer or the
// panel's callback, returns early. deleteLater defers the deletion to the event loop, so a call
// made from inside the panel does not delete it under its own caller. Focus returns to the server
// card.
void DesktopHomeScreen::dismissPanel() {
    if (!m_panel)
        return;
    DesktopServerSelectPanel* panel = m_panel;
    m_panel = nullptr;
    panel->hide();
    panel->deleteLater();
    m_dim->hide();
    m_card->setFocus();
}

void DesktopHomeScreen::resizeEvent(QResizeEvent* event) {
    PageFrame::resizeEvent(event);
    layOverlays();
}

// The banner is maxContentWidth wide, but at most the page width less 80, centred 24 pixels from
// the top. For example, a 600-wide page with a larger content width gets a 520-wide banner at x
// 40. The panel spans the full width at the bottom, with a height of panelHeightShare of the page,
// rounded.
void DesktopHomeScreen::layOverlays() {
    const int bannerWidth = qMin(maxContentWidth, width() - 80);
    m_banner->setGeometry((width() - bannerWidth) / 2, 24, bannerWidth, KillSwitchBanner::height);
    m_dim->setGeometry(rect());
    if (m_panel) {
        const int panelHeight = qRound(height() * panelHeightShare);
        m_panel->placeAt(QRect(0, height() - panelHeight, width(), panelHeight));
    }
}
