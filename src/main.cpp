#include "main.h"

#include "app_context.h"

#include <QDir>

ClientStartup::ClientStartup(AppContext& context) : m_context(context) {}

QCoro::Task<bool> ClientStartup::run() {
    initializeUiBinding();
    co_await openPreferenceStore();
    applyWindowSettings();
    co_await registerNotificationChannels();
    if (!openBoxStore())
        co_return false;
    co_await initializeFlagCache();
    buildApiClient();
    registerControllers();
    installNotificationTapHandler();
    co_await initializeDesktopNotifier();
    runRootApplication();
    co_return true;
}

void ClientStartup::initializeUiBinding() {}

QCoro::Task<> ClientStartup::openPreferenceStore() {
    PlatformServices& services = *m_context.services;
    co_await services.protection->initialize();
    const QString file = QDir(services.environment->appDataDir()).filePath(QStringLiteral("preferences.json"));
    m_context.preferences = std::make_unique<PreferenceStore>(file, *services.protection);
    m_context.preferences->open();
}

void ClientStartup::applyWindowSettings() {}

QCoro::Task<> ClientStartup::registerNotificationChannels() {
    co_return;
}

bool ClientStartup::openBoxStore() {
    m_context.boxStore = std::make_unique<BoxStore>(m_context.services->environment->documentsDir());
    return m_context.boxStore->initialize();
}

QCoro::Task<> ClientStartup::initializeFlagCache() {
    co_return;
}

void ClientStartup::buildApiClient() {}

void ClientStartup::registerControllers() {}

void ClientStartup::installNotificationTapHandler() {}

QCoro::Task<> ClientStartup::initializeDesktopNotifier() {
    co_return;
}

void ClientStartup::runRootApplication() {}
