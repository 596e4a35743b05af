#pragma once
// The client's start-up sequence. run() performs the ten steps strictly in order, each finished before the
// next. Features own their steps: each step is a named member that their code fills in, and tests override them to
// observe the order.

#include <QCoroTask>

struct AppContext;
class MainWindow;

class ClientStartup {
public:
    explicit ClientStartup(AppContext& context);
    virtual ~ClientStartup() = default;

    /// Ends with the root application running.
    QCoro::Task<> run();

protected:
    virtual QCoro::Task<> openPreferenceStore();
    virtual void applyWindowSettings();
    virtual QCoro::Task<> registerNotificationChannels();
    virtual QCoro::Task<> initializeFlagCache();
    virtual void buildApiClient();
    virtual void registerControllers();
    virtual void installNotificationTapHandler();
    virtual QCoro::Task<> initializeDesktopNotifier();
    virtual void runRootApplication();
    /// The tray, the keep-running-on-close choice, the login entry and the connection's desktop notifications.
    virtual void installDesktopIntegration();
    /// Started at login to connect from the tray: leaves the window hidden there and says so.
    bool keepWindowInTrayAtLogin(MainWindow& window);

    AppContext& m_context;
};
