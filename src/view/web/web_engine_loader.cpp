/*
 * Loads the web engine plug-in once per process and keeps its loader, so later calls reuse the
 * same provider. Before the first load, a run as root gets the sandbox flag in the engine's
 * environment. Then each candidate path is tried in order until one yields a WebContentProvider.
 */
#include "view/web/web_engine_loader.h"

#include "build_settings.h"
#include "platform/process_identity.h"
#include "core/log.h"
#include "view/web/web_content.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace {

QPluginLoader* loaded = nullptr;

void allowRunningAsRoot() {
    if (!runningAsRoot())
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--no-sandbox"))
        return;
    // Added only when absent, after a space when other flags exist: "--disable-gpu" becomes
    // "--disable-gpu --no-sandbox".
    flags.append(flags.isEmpty() ? "--no-sandbox" : " --no-sandbox");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

/// Beside the program first (an installed client; the Linux package keeps it in plugins/ there), then where the
/// build puts it.
QStringList candidates() {
    const QDir programDir(QCoreApplication::applicationDirPath());
    return {programDir.filePath(QStringLiteral(KORVANE_WEBENGINE_PLUGIN_NAME)),
            programDir.filePath(QStringLiteral("plugins/" KORVANE_WEBENGINE_PLUGIN_NAME)),
            QStringLiteral(KORVANE_WEBENGINE_PLUGIN_BUILD_PATH)};
}

} // namespace

namespace WebEngineLoader {

WebContentProvider* provider() {
    if (loaded)
        return qobject_cast<WebContentProvider*>(loaded->instance());
    allowRunningAsRoot();
    for (const QString& path : candidates()) {
        auto* loader = new QPluginLoader(path, QCoreApplication::instance());
        if (auto* provider = qobject_cast<WebContentProvider*>(loader->instance())) {
            loaded = loader;
            return provider;
        }
        // A failed candidate is logged and deleted; when all fail, nullptr comes back and the next
        // call tries every path again.
        logEvent("WebView", QStringLiteral("Web engine not loaded from %1: %2").arg(path, loader->errorString()));
        delete loader;
    }
    return nullptr;
}

bool isLoaded() {
    return loaded != nullptr;
}

} // namespace WebEngineLoader
