/*
 * Opens URLs through Qt's desktop services, and decides which launcher current() hands out.
 */
#include "platform/url_launcher.h"

#include "core/dependency_registry.h"

#include <QDesktopServices>

namespace {
class SystemUrlLauncher : public UrlLauncher {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};
} // namespace

std::unique_ptr<UrlLauncher> makeSystemUrlLauncher() {
    return std::make_unique<SystemUrlLauncher>();
}

UrlLauncher& UrlLauncher::current() {
    DependencyRegistry* registry = DependencyRegistry::current();
    // Without a registry one static system launcher is shared; otherwise the first call registers
    // a system launcher so that later calls find it.
    if (!registry) {
        static SystemUrlLauncher detached;
        return detached;
    }
    if (UrlLauncher* launcher = registry->find<UrlLauncher>())
        return *launcher;
    return registry->put<UrlLauncher>(makeSystemUrlLauncher(), true);
}
