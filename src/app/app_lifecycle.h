#pragma once
// The root application's long-lived companion. It builds the application shell (theme, locale, the inbox start)
// again whenever the dark-mode flag changes, and it watches the lifecycle: focus loss and minimise count as going
// to the background; coming back after 1.5 s or more refreshes the account and the inbox, checks a pending
// rotation and, 300 ms later, covers the window with the PIN lock (never twice at once, and not within 3 s of the
// last unlock). All timing runs on the Clock.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

struct AppContext;
class MainWindow;
class ThemeController;

enum class LifecycleReport { inactive, hidden, paused, resumed, other };

class AppLifecycle : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 shortAbsenceMs = 1500;
    static constexpr qint64 relockDelayMs = 300;
    static constexpr qint64 unlockGraceMs = 3000;

    /// Attaches to the window's lifecycle; detaches when destroyed.
    AppLifecycle(AppContext& context, MainWindow& app);
    ~AppLifecycle() override;

    /// Builds the application shell; runs again on every dark-mode change.
    void build();
    void handleLifecycle(LifecycleReport report);
    /// The window comes back from the tray. Hiding it there is a deliberate absence: the refresh and the PIN lock
    /// follow whatever its length.
    void returnFromTray();

    bool pinLockShowing() const { return m_pinLockShowing; }
    /// True when "skip_pin_check" is exactly true.
    bool _shouldSkipPinLock() const;

    static LifecycleReport reportFor(Qt::ApplicationState state);

    /// Builds the page the relock lays over the window; the PIN lock unless replaced.
    void setLockPageFactory(std::function<QWidget*()> factory) { m_lockPage = std::move(factory); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onResumed();
    void welcomeBack();
    void refreshSignedInUser();
    void checkPendingRotation();
    void scheduleRelock();
    void relock();
    void applyTheme();
    bool signedIn() const;

    AppContext& m_context;
    MainWindow& m_app;
    QPointer<ThemeController> m_watchedTheme;
    std::function<QWidget*()> m_lockPage;
    bool m_pinLockShowing = false;
    bool m_wentToBackground = false;
    // Monotonic clock readings: a change of the wall clock must not lock or unlock anything.
    std::optional<qint64> m_backgroundedAt;
    std::optional<qint64> m_lastPinLockClosedAt;
};
