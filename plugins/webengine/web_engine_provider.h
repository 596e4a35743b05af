#pragma once
// Qt WebEngine behind the client's web content seam.

#include "view/web/web_content.h"

#include <QObject>

class WebEngineProvider : public QObject, public WebContentProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KorvaneWebContentProvider_iid)
    Q_INTERFACES(WebContentProvider)
public:
    WebEngineProvider();
    QWidget* create(const QUrl& url, WebContentHooks hooks, QWidget* parent) override;
};
