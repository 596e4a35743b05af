#pragma once
// The seam between the client and the web engine. The engine lives in a plug-in of its own that is loaded the
// first time a web page is shown, so a client that never shows one pays nothing for it in start time or
// memory. This header is all the plug-in and the client share: plain virtual calls and callbacks, no
// meta-object of the client's.

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

/// What a web view tells its owner.
struct WebContentHooks {
    /// Asked before the view follows a link (the first load included); false keeps the view where it is.
    /// `mainFrame` is false for a frame inside the page.
    std::function<bool(const QUrl& link, bool mainFrame)> allowNavigation;
    /// The document's title, whenever it changes.
    std::function<void(const QString& title)> titleChanged;
    /// A load ended; `ok` is false when it failed.
    std::function<void(bool ok)> loadFinished;
};

class WebContentProvider {
public:
    virtual ~WebContentProvider() = default;
    /// A new web view, a child of `parent`, loading `url`. Links that ask for a new window open in the view.
    virtual QWidget* create(const QUrl& url, WebContentHooks hooks, QWidget* parent) = 0;
};

#define KorvaneWebContentProvider_iid "org.korvane.WebContentProvider/1"
Q_DECLARE_INTERFACE(WebContentProvider, KorvaneWebContentProvider_iid)
