#pragma once
// The root application: the main window that holds the navigator (behind appNavigatorKey), the snack bars and
// the dialogs. It applies the main window settings, starts the shell through AppLifecycle, brings itself forward
// when a later start asks (a hidden window stays hidden, unless it waits in the tray), and ends the process at once
// with exit code 0 when the window is closed: every preference is already on disk, and a running tunnel is taken
// down by its watchdog. Where the user chose to keep the client in the tray, a close hides the window instead.

#include <QWidget>

#include <functional>

struct AppContext;
class AppLifecycle;
class Navigator;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize windowSize{1000, 720};
    /// The frame around the client area assumed before the window has shown.
    static constexpr QSize assumedDecoration{16, 40};
    using ProcessEnd = std::function<void(int exitCode)>;

    /// `endProcess` ends the process without any shutdown; tests replace it.
    explicit MainWindow(ProcessEnd endProcess = {});
    ~MainWindow() override;

    /// Not full screen, maximised or minimised; 1000x720 as size and minimum, or less where the screen's work
    /// area cannot hold that with the title bar (pages then scroll); centred on the screen that holds the mouse
    /// pointer (the primary screen when none does); title "KorvaneVPN".
    void applyWindowSettings();
    /// The smaller of 1000x720 and what fits in `workArea` beside `decoration`.
    static QSize fittingSize(const QSize& workArea, const QSize& decoration);
    void showAndFocus();

    /// Asked on every close: true hides the window to the tray instead of ending the process.
    void setKeepRunningOnClose(std::function<bool()> keepRunning) { m_keepRunningOnClose = std::move(keepRunning); }
    /// The window was closed to the tray and is hidden there.
    bool isInTray() const { return m_inTray; }
    /// A start at login that connects from the tray: the window is not shown and waits there as if closed to it.
    void waitInTray() { m_inTray = true; }
    /// Brings the window back from the tray (or forward); the PIN lock comes over it.
    void showFromTray();
    /// Ends the process as a close without the tray does.
    void quit();

    enum class Forward { raised, leftHidden };
    /// A later start asks for the window: a visible one is restored when minimised and raised; a hidden one is
    /// left alone.
    Forward bringToFront();

    /// Shows the splash's look, without its work, before anything slow runs: it is the first frame. run() puts the
    /// splash itself in its place.
    void showLaunchScreen();
    /// Attaches the navigator key, builds the shell and shows the first screen (the splash route).
    void run(AppContext& context);

    Navigator* navigator() const { return m_navigator; }
    AppLifecycle* state() const { return m_state; }

signals:
    /// The window's first frame has been painted and flushed.
    void firstFrameDrawn();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchForFirstFrame();

    ProcessEnd m_endProcess;
    std::function<bool()> m_keepRunningOnClose;
    bool m_inTray = false;
    Navigator* m_navigator;
    AppLifecycle* m_state = nullptr;
    bool m_firstFrameDrawn = false;
};
