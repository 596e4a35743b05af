#pragma once
// One web page inside the client, on a page of its own: a back button, the page's title taken from its
// address, and the web content under them. Opened by the consent dialog for the legal pages and by the products
// page when the system cannot open a product's link.

#include "view/widgets/page_frame.h"

#include <QUrl>

class UrlLauncher;
class WebPageView;

class WebViewScreen : public PageFrame {
    Q_OBJECT
public:
    WebViewScreen(const QUrl& url, UrlLauncher& links, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    WebPageView* content() const { return m_content; }

private:
    QString m_title;
    WebPageView* m_content;
};
