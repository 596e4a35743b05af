#pragma once
// Opens an address outside the client, in the system's browser. Tests record the addresses instead.

#include <QUrl>

#include <memory>

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    /// False when the system could not hand the address to a browser.
    virtual bool open(const QUrl& url) = 0;

    /// The launcher registered in the current registry; the system browser when none is.
    static UrlLauncher& current();
};

/// The system's default browser.
std::unique_ptr<UrlLauncher> makeSystemUrlLauncher();
