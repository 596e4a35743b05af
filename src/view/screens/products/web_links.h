#pragma once
// What the in-app web view and the products page do with an address. A page shown in the web view is outside
// content, so a link in it is judged before anything follows it: ordinary web links stay in the view, the
// links of mail, phone, app-store and messaging apps go to the system, `file:` goes nowhere, and any other
// scheme goes to the system only after the user agreed (protocol handlers that run programs are an attack
// path).

#include <QString>
#include <QUrl>

#include <optional>

struct WebLinkDecision {
    enum class Action {
        Follow,      // the web view loads it
        OpenOutside, // handed to the system's default handler at once; the view stays where it was
        AskFirst,    // handed to the system only when the user agrees; the view stays where it was
        Refuse,      // nothing happens
    };
    Action action = Action::Follow;
    /// The address to hand to the system (OpenOutside, AskFirst).
    QUrl target;
    /// The link's scheme, lower-case, to name it when asking.
    QString scheme;
};

/// The decision for a link the web view is about to follow.
WebLinkDecision decideWebLink(const QUrl& link);

/// The web view page's title, from words in its address.
QString titleFromUrl(const QString& url);

/// The address a product's button opens: trimmed, "https://" put in front when it has no web scheme; nothing
/// when the result is not a usable address.
std::optional<QUrl> productLinkAddress(const QString& ctaUrl);
