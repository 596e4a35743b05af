#pragma once
// The client's start-up sequence. run() performs the eleven steps strictly in order, each finished before the
// next; a step that fails for good (the box store) ends start-up there. Features own their steps: each step is
// a named member that their code fills in, and tests override them to observe the order.

#include <QCoroTask>

struct AppContext;

class ClientStartup {
public:
    explicit ClientStartup(AppContext& context);
    virtual ~ClientStartup() = default;

    /// True when the root application is running.
    QCoro::Task<bool> run();

protected:
    virtual void initializeUiBinding();
    virtual QCoro::Task<> openPreferenceStore();
    virtual void applyWindowSettings();
    virtual QCoro::Task<> registerNotificationChannels();
    virtual bool openBoxStore();
    virtual QCoro::Task<> initializeFlagCache();
    virtual void buildApiClient();
    virtual void registerControllers();
    virtual void installNotificationTapHandler();
    virtual QCoro::Task<> initializeDesktopNotifier();
    virtual void runRootApplication();

    AppContext& m_context;
};
