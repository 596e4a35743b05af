#pragma once
// One web page inside the client, on a page of its own: a back button, the page's title taken from its
// address, and the web content under them. Opened by the consent dialog for the legal pages and by the products
// page when the system cannot open a product's link.

#include <QUrl>
#include <QWidget>

class QLabel;
class QToolButton;
class UrlLauncher;
class WebPageView;

class WebViewScreen : public QWidget {
    Q_OBJECT
public:
    WebViewScreen(const QUrl& url, UrlLauncher& links, QWidget* parent = nullptr);

    QString title() const;
    WebPageView* content() const { return m_content; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void goBack();
    void applyTheme();

    QToolButton* m_back;
    QLabel* m_title;
    WebPageView* m_content;
};
