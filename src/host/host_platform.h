#pragma once
// The parts of the host that differ per OS. Only the current OS's implementation is compiled: linux/ keeps one
// copy per user with a lock file and a local socket, windows/ with the machine-wide named mutex and a look-up of
// the window by its title, plus the console, the title-bar theme and the maximised bounds.

#include <QCoroTask>

#include <memory>

class MainWindow;

class InstanceGuard {
public:
    virtual ~InstanceGuard() = default;
    /// True when another copy already runs; it has been asked to bring its window forward and this start ends.
    virtual QCoro::Task<bool> handOffToRunningCopy() = 0;
    /// From now on later starts are answered with `window`.
    virtual void serve(MainWindow& window) = 0;
};

/// Claims the single-instance marker at once (on Windows, the named mutex is the program's first act).
std::unique_ptr<InstanceGuard> makeInstanceGuard();

/// Runs before anything is printed and before the application object connects to the display.
void prepareHostProcess();

/// Runs once the application object has connected to the display.
void displayConnected();

/// Runs once the main window exists.
void decorateMainWindow(MainWindow& window);
