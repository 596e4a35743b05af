#include "web_engine_provider.h"

#include <QWebEnginePage>
#include <QWebEngineView>

// Qt WebEngine sets itself up when its library loads before the application object exists. Loaded later, as
// here, it must be set up by hand before the first view, or it has no shared graphics context to draw with.
namespace QtWebEngineCore {
Q_DECL_IMPORT void initialize();
} // namespace QtWebEngineCore

namespace {

/// Asks the client before following any link; a link that wants a new window is followed here instead.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(std::function<bool(const QUrl&, bool)> allow, QObject* parent)
        : QWebEnginePage(parent), m_allow(std::move(allow)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return !m_allow || m_allow(url, isMainFrame);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    std::function<bool(const QUrl&, bool)> m_allow;
};

} // namespace

WebEngineProvider::WebEngineProvider() {
    QtWebEngineCore::initialize();
}

QWidget* WebEngineProvider::create(const QUrl& url, WebContentHooks hooks, QWidget* parent) {
    auto* view = new QWebEngineView(parent);
    auto* page = new GuardedPage(hooks.allowNavigation, view);
    view->setPage(page);
    if (hooks.titleChanged)
        QObject::connect(page, &QWebEnginePage::titleChanged, view, hooks.titleChanged);
    if (hooks.loadFinished)
        QObject::connect(page, &QWebEnginePage::loadFinished, view, hooks.loadFinished);
    view->load(url);
    return view;
}
