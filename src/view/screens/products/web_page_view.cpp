/*
 * Hosts the web content made by the loaded engine provider, or a centred notice when there is no
 * provider. The provider's hooks call back through a guarded pointer. Navigation passes through
 * allowNavigation and decideWebLink, repeated titles are dropped before re-emitting, and load
 * results are forwarded. Links that need consent start askThenOpen, whose m_asking flag allows
 * only one question at a time.
 */
#include "view/screens/products/web_page_view.h"

#include "platform/url_launcher.h"
#include "core/detached_task.h"
#include "core/log.h"
#include "view/screens/products/web_links.h"
#include "view/web/web_content.h"
#include "view/web/web_engine_loader.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/message_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

WebPageView::WebPageView(const QUrl& url, UrlLauncher& launcher, QWidget* parent)
    : QWidget(parent), m_launcher(launcher) {
    setObjectName(QStringLiteral("webPageView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebContentProvider* provider = WebEngineLoader::provider();
    // Without a provider, m_content stays null, which hasEngine reports, and no hooks are
    // installed.
    if (!provider) {
        auto* missing = new QLabel(tr("This page cannot be shown here."), this);
        missing->setObjectName(QStringLiteral("webEngineMissing"));
        missing->setAlignment(Qt::AlignCenter);
        missing->setProperty("kind", QStringLiteral("secondary"));
        layout->addWidget(missing);
        return;
    }
    // Each hook checks the guard first, so a hook that runs after this view is gone does nothing
    // and refuses navigation.
    QPointer<WebPageView> self(this);
    WebContentHooks hooks;
    hooks.allowNavigation = [self](const QUrl& link, bool mainFrame) {
        return self && self->allowNavigation(link, mainFrame);
    };
    hooks.titleChanged = [self](const QString& title) {
        // An unchanged title is dropped, so the signal fires only on a real change.
        if (!self || self->m_documentTitle == title)
            return;
        self->m_documentTitle = title;
        emit self->documentTitleChanged(title);
    };
    hooks.loadFinished = [self](bool ok) {
        if (self)
            emit self->loadFinished(ok);
    };
    m_content = provider->create(url, std::move(hooks), this);
    m_content->setObjectName(QStringLiteral("webContent"));
    layout->addWidget(m_content);
}

bool WebPageView::allowNavigation(const QUrl& link, bool mainFrame) {
    const WebLinkDecision decision = decideWebLink(link);
    switch (decision.action) {
    case WebLinkDecision::Action::Follow:
        return true;
    case WebLinkDecision::Action::OpenOutside:
        // The launcher's result is ignored; the navigation is refused either way, and the view
        // stays where it was.
        m_launcher.open(decision.target);
        return false;
    case WebLinkDecision::Action::AskFirst:
        // A frame inside the page cannot ask: only the user's own page may, and only one question at a time.
        if (mainFrame && !m_asking)
            startDetached("WebView", askThenOpen(decision.target, decision.scheme));
        return false;
    case WebLinkDecision::Action::Refuse:
        logEvent("WebView", QStringLiteral("Refused a link of scheme %1").arg(decision.scheme));
        return false;
    }
    return false;
}

QCoro::Task<> WebPageView::askThenOpen(QUrl target, QString scheme) {
    QPointer<WebPageView> self(this);
    // Set before the dialog opens, so further ask-first links while it is up are refused without a
    // second question.
    m_asking = true;
    auto* dialog = new MessageDialog(
        tr("Open another app?"),
        tr("This page wants to open a \"%1:\" link with another app on your computer. Open it only if you trust "
           "this page.")
            .arg(scheme));
    dialog->setObjectName(QStringLiteral("openOtherAppDialog"));
    dialog->addButton(tr("Cancel"), false);
    dialog->addButton(tr("Open"), true, true);
    const QVariant answer = co_await DialogService::instance().show(dialog);
    // When the view was destroyed while the dialog was up, nothing is touched.
    if (!self)
        co_return;
    m_asking = false;
    // Only the "Open" button, added with the value true, opens the target; "Cancel" gives false.
    if (answer.toBool())
        m_launcher.open(target);
}
