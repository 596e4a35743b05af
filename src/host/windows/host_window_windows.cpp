// The Windows-only touches of the host: console output when started from a command prompt (or a new console
// under a debugger), the title bar following the user's app mode, and a maximised window that leaves the
// taskbar visible.
#include "host_platform.h"

#include "app/main_window.h"
#include "platform/windows/console.h"
#include "platform/windows/title_bar.h"
#include "platform/windows/window_bounds.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

namespace {

class MainWindowMessages final : public QAbstractNativeEventFilter {
public:
    explicit MainWindowMessages(HWND window) : m_window(window) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd != m_window)
            return false;
        switch (msg->message) {
        case WM_DWMCOLORIZATIONCOLORCHANGED:
        case WM_SETTINGCHANGE:
            wincore::applyTitleBarTheme(m_window);
            break;
        case WM_GETMINMAXINFO:
            // Qt still adds the minimum size afterwards.
            wincore::applyMaximisedBounds(m_window, *reinterpret_cast<MINMAXINFO*>(msg->lParam));
            break;
        default:
            break;
        }
        return false;
    }

private:
    HWND m_window;
};

} // namespace

void prepareHostProcess() {
    wincore::attachConsole();
}

void displayConnected() {}

void decorateMainWindow(MainWindow& window) {
    const HWND handle = reinterpret_cast<HWND>(window.winId());
    wincore::applyTitleBarTheme(handle);
    static MainWindowMessages* filter = nullptr;
    if (!filter) {
        filter = new MainWindowMessages(handle);
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
}
