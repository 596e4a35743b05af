/*
 * The main window holds the Navigator that shows every page, and it sizes and centres itself on
 * the screen under the cursor. On run it creates the app state and opens the splash route, or a
 * plain brand page when no splash is registered. Closing the window ends the whole process through
 * the ProcessEnd callback.
 */
#include "my_app.h"

#include "my_app_state.h"
#include "utils/app_navigator.h"
#include "utils/icon.h"
#include "utils/log.h"
#include "view/screens/desktop/desktop_routes.h"
#include "view/screens/route_table.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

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

// When no callback is given, std::_Exit ends the process at once, without running static
// destructors or atexit handlers.
MyApp::MyApp(ProcessEnd endProcess) : m_endProcess(std::move(endProcess)), m_navigator(new Navigator(this)) {
    if (!m_endProcess)
        m_endProcess = [](int exitCode) { std::_Exit(exitCode); };
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(Icon::appIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
}

MyApp::~MyApp() {
    // The navigator's routes close before the state they report to goes.
    delete m_navigator;
    m_navigator = nullptr;
}

// The size is capped to the work area less the frame and is never below 1x1. For example, a
// 1000x700 work area with a 16x39 frame caps a larger windowSize at 984x661. An empty work area
// (no screen) leaves windowSize as it is.
QSize MyApp::fittingSize(const QSize& workArea, const QSize& decoration) {
    if (workArea.isEmpty())
        return windowSize;
    return windowSize.boundedTo(workArea - decoration).expandedTo(QSize(1, 1));
}

void MyApp::applyWindowSettings() {
    // A maximised, full-screen or minimised state would override the resize below, so those bits
    // are cleared first.
    setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    setWindowTitle(QStringLiteral("KorvaneVPN"));
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Before the first show the title bar is not known yet; a usual one is assumed.
    const QSize decoration = isVisible() ? frameGeometry().size() - size() : assumedDecoration;
    const QSize size = fittingSize(screen ? screen->availableGeometry().size() : QSize(), decoration);
    // The minimum equals the chosen size, so the window cannot be shrunk below it.
    setMinimumSize(size);
    resize(size);
    if (screen) {
        // The whole frame is centred, not the client area, so the title bar counts toward the
        // centring.
        QRect frame(QPoint(0, 0), size + decoration);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MyApp::showAndFocus() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// A hidden window stays hidden; only a visible one is raised and focused.
MyApp::Forward MyApp::bringToFront() {
    if (!isVisible())
        return Forward::leftHidden;
    showAndFocus();
    return Forward::raised;
}

void MyApp::run(AppContext& context) {
    appNavigatorKey.attach(m_navigator);
    // The state is created once; a second run reuses it and builds it again.
    if (!m_state)
        m_state = new MyAppState(context, *this);
    m_state->build();
    QWidget* first = RouteTable::build(DesktopRoutes::splashName);
    if (!first) {
        logEvent("App", QStringLiteral("No splash screen is registered; showing the brand page"));
        first = brandPage();
    }
    m_navigator->replaceAll(first);
}

void MyApp::closeEvent(QCloseEvent* event) {
    event->accept();
    logEvent("App", QStringLiteral("Window closed; ending the process"));
    m_endProcess(0);
}
