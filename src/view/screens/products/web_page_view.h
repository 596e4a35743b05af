#pragma once
// The web content of the web view page: the engine's view, created (and the engine loaded) only when the first
// page is shown, with every link it is about to follow judged first (see web_links.h). When the engine cannot
// be loaded, a line says so instead.

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class UrlLauncher;

class WebPageView : public QWidget {
    Q_OBJECT
public:
    WebPageView(const QUrl& url, UrlLauncher& launcher, QWidget* parent = nullptr);

    /// The shown document's own title; empty until it has one.
    QString documentTitle() const { return m_documentTitle; }
    /// False when the web engine could not be loaded.
    bool hasEngine() const { return m_content != nullptr; }

signals:
    void documentTitleChanged(const QString& title);
    void loadFinished(bool ok);

private:
    bool allowNavigation(const QUrl& link, bool mainFrame);
    QCoro::Task<> askThenOpen(QUrl target, QString scheme);

    UrlLauncher& m_launcher;
    QPointer<QWidget> m_content;
    QString m_documentTitle;
    bool m_asking = false;
};
