#include "main_window.h"

#include "app_lifecycle.h"
#include "view/navigation/navigator.h"
#include "view/style/icon.h"
#include "core/log.h"
#include "view/screens/desktop/desktop_routes.h"
#include "view/screens/desktop/splash_brand.h"
#include "view/screens/route_table.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>

namespace {

// Shown when no splash screen is registered: the brand on the page background, nothing to act on.
QWidget* brandPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("brandPage"));
    page->setProperty("kind", QStringLiteral("page"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* logo = new QLabel(page);
    logo->setPixmap(Icon::logo(QStringLiteral("korvanelogo"), 96, page->devicePixelRatioF()));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(logo, 0, Qt::AlignCenter);
    return page;
}

} // namespace

MainWindow::MainWindow(ProcessEnd endProcess) : m_endProcess(std::move(endProcess)), m_navigator(new Navigator(this)) {
    if (!m_endProcess)
        m_endProcess = [](int exitCode) { std::_Exit(exitCode); };
    setObjectName(QStringLiteral("mainWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
}

MainWindow::~MainWindow() {
    // The navigator's routes close before the state they report to goes.
    delete m_navigator;
    m_navigator = nullptr;
}

QSize MainWindow::fittingSize(const QSize& workArea, const QSize& decoration) {
    if (workArea.isEmpty())
        return windowSize;
    return windowSize.boundedTo(workArea - decoration).expandedTo(QSize(1, 1));
}

void MainWindow::applyWindowSettings() {
    setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    setWindowTitle(QStringLiteral("KorvaneVPN"));
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Before the first show the title bar is not known yet; a usual one is assumed.
    const QSize decoration = isVisible() ? frameGeometry().size() - size() : assumedDecoration;
    const QSize size = fittingSize(screen ? screen->availableGeometry().size() : QSize(), decoration);
    setMinimumSize(size);
    resize(size);
    if (screen) {
        QRect frame(QPoint(0, 0), size + decoration);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::showAndFocus() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    watchForFirstFrame();
}

// The first expose draws and flushes the window; the line that says so is how start-up time is measured.
void MainWindow::watchForFirstFrame() {
    if (m_firstFrameDrawn || !windowHandle())
        return;
    windowHandle()->removeEventFilter(this);
    windowHandle()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && !m_firstFrameDrawn &&
        windowHandle()->isExposed()) {
        m_firstFrameDrawn = true;
        windowHandle()->removeEventFilter(this);
        // What this expose paints; said once it has been painted and flushed.
        const QWidget* top = m_navigator->top();
        const QString shown = top ? top->objectName() : QStringLiteral("no page");
        QMetaObject::invokeMethod(
            this,
            [this, shown] {
                logEvent("App", QStringLiteral("First frame drawn: %1").arg(shown));
                // Not on the first frame: the icon reads its pictures.
                setWindowIcon(Icon::appIcon());
                emit firstFrameDrawn();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

MainWindow::Forward MainWindow::bringToFront() {
    if (m_inTray) {
        showFromTray();
        return Forward::raised;
    }
    if (!isVisible())
        return Forward::leftHidden;
    showAndFocus();
    return Forward::raised;
}

void MainWindow::showLaunchScreen() {
    m_navigator->replaceAll(new SplashBrand);
    showAndFocus();
}

void MainWindow::run(AppContext& context) {
    appNavigatorKey.attach(m_navigator);
    if (!m_state)
        m_state = new AppLifecycle(context, *this);
    m_state->build();
    QWidget* first = RouteTable::build(DesktopRoutes::splashName);
    if (!first) {
        logEvent("App", QStringLiteral("No splash screen is registered; showing the brand page"));
        first = brandPage();
    }
    m_navigator->replaceAll(first);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_keepRunningOnClose && m_keepRunningOnClose()) {
        // The client, its tunnel and the tunnel's watchdog go on; only the window goes.
        event->ignore();
        hide();
        m_inTray = true;
        if (m_state)
            m_state->handleLifecycle(LifecycleReport::hidden);
        logEvent("App", QStringLiteral("Window closed; the client keeps running in the tray"));
        return;
    }
    event->accept();
    logEvent("App", QStringLiteral("Window closed; ending the process"));
    m_endProcess(0);
}

void MainWindow::quit() {
    logEvent("App", QStringLiteral("Quit from the tray; ending the process"));
    m_endProcess(0);
}

void MainWindow::showFromTray() {
    const bool wasInTray = m_inTray;
    m_inTray = false;
    showAndFocus();
    if (wasInTray && m_state)
        m_state->returnFromTray();
}
