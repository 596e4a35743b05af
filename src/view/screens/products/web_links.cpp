/*
 * Decides what happens to an address. decideWebLink sorts a link the web view is about to follow
 * into follow, open outside, ask first or refuse, using fixed lists of schemes, marker texts and
 * domains. titleFromUrl picks a page title from words in an address, and productLinkAddress turns
 * a product's link text into a usable web address. Each list is built once, on first use.
 */
#include "view/screens/products/web_links.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrlQuery>

namespace {

/// Schemes the web view handles itself besides the web's own.
const QStringList& viewSchemes() {
    static const QStringList schemes{QStringLiteral("chrome"), QStringLiteral("data"), QStringLiteral("javascript"),
                                     QStringLiteral("about")};
    return schemes;
}

/// The mail, phone, app-store and messaging apps' own schemes.
const QStringList& appSchemes() {
    static const QStringList schemes{QStringLiteral("mailto"), QStringLiteral("tel"), QStringLiteral("market"),
                                     QStringLiteral("whatsapp"), QStringLiteral("truecaller")};
    return schemes;
}

/// Texts that mark a web link for the mail, phone, app-store or messaging apps wherever they appear in it.
const QStringList& externalAppTexts() {
    static const QStringList texts{QStringLiteral("market://"),     QStringLiteral("whatsapp://"),
                                   QStringLiteral("truecaller://"), QStringLiteral("mailto:"),
                                   QStringLiteral("tel:"),          QStringLiteral("share=telegram")};
    return texts;
}

/// Sites whose own apps open their links: social networks, video, music, messaging and app stores.
const QStringList& externalAppDomains() {
    static const QStringList domains{
        QStringLiteral("facebook.com"),
        QStringLiteral("fb.com"),
        QStringLiteral("messenger.com"),
        QStringLiteral("instagram.com"),
        QStringLiteral("twitter.com"),
        QStringLiteral("x.com"),
        QStringLiteral("linkedin.com"),
        QStringLiteral("tiktok.com"),
        QStringLiteral("reddit.com"),
        QStringLiteral("pinterest.com"),
        QStringLiteral("snapchat.com"),
        QStringLiteral("youtube.com"),
        QStringLiteral("youtu.be"),
        QStringLiteral("vimeo.com"),
        QStringLiteral("twitch.tv"),
        QStringLiteral("spotify.com"),
        QStringLiteral("soundcloud.com"),
        QStringLiteral("music.apple.com"),
        QStringLiteral("whatsapp.com"),
        QStringLiteral("wa.me"),
        QStringLiteral("t.me"),
        QStringLiteral("telegram.me"),
        QStringLiteral("telegram.org"),
        QStringLiteral("discord.com"),
        QStringLiteral("discord.gg"),
        QStringLiteral("signal.me"),
        QStringLiteral("viber.com"),
        QStringLiteral("play.google.com"),
        QStringLiteral("apps.apple.com"),
        QStringLiteral("itunes.apple.com"),
        QStringLiteral("appgallery.huawei.com"),
        QStringLiteral("microsoft.com/store"),
    };
    return domains;
}

bool onDomain(const QUrl& link, const QString& domain) {
    const qsizetype slash = domain.indexOf(u'/');
    const QString host = slash < 0 ? domain : domain.left(slash);
    const QString linkHost = link.host().toLower();
    if (linkHost != host && !linkHost.endsWith(u'.' + host))
        return false;
    return slash < 0 || link.path().toLower().startsWith(domain.mid(slash));
}

bool isExternalApp(const QUrl& link) {
    // Markers are searched in the whole lower-cased address, so one inside the query also counts,
    // for example "?share=telegram".
    const QString text = link.toString(QUrl::FullyEncoded).toLower();
    for (const QString& marker : externalAppTexts()) {
        if (text.contains(marker))
            return true;
    }
    for (const QString& domain : externalAppDomains()) {
        if (onDomain(link, domain))
            return true;
    }
    return false;
}

/// The messaging web API takes "phone=" for "no number"; a bare "+" there would be refused.
QUrl forSystem(const QUrl& link) {
    // Only a phone value of exactly "+" changes, for example ".../send?phone=+" becomes
    // ".../send?phone=".
    if (link.host().compare(QLatin1StringView("api.whatsapp.com"), Qt::CaseInsensitive) == 0 &&
        QUrlQuery(link).queryItemValue(QStringLiteral("phone"), QUrl::FullyEncoded) == QLatin1StringView("+")) {
        QString text = link.toString(QUrl::FullyEncoded);
        text.replace(text.indexOf(QLatin1StringView("=+")), 2, QStringLiteral("="));
        return QUrl(text, QUrl::StrictMode);
    }
    return link;
}

} // namespace

WebLinkDecision decideWebLink(const QUrl& link) {
    const QString scheme = link.scheme().toLower();
    // A `file:` link is refused with an empty target, so nothing is handed on or opened.
    if (scheme == QLatin1StringView("file"))
        return {WebLinkDecision::Action::Refuse, QUrl(), scheme};
    // App schemes go to the system without asking, before any web check.
    if (appSchemes().contains(scheme))
        return {WebLinkDecision::Action::OpenOutside, link, scheme};
    const bool web = scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https");
    // A web link to an app's site, or one carrying an app marker, leaves the view after the
    // messaging fix-up.
    if (web && isExternalApp(link))
        return {WebLinkDecision::Action::OpenOutside, forSystem(link), scheme};
    // The view's own schemes stay inside it, whatever they contain: only web links go to the system unasked.
    if (web || viewSchemes().contains(scheme) || scheme.isEmpty())
        return {WebLinkDecision::Action::Follow, link, scheme};
    // Any other scheme, such as a custom "foo:", waits for the user's answer.
    return {WebLinkDecision::Action::AskFirst, link, scheme};
}

QString titleFromUrl(const QString& url) {
    const QString lower = url.toLower();
    const auto has = [&lower](const char* word) { return lower.contains(QLatin1StringView(word)); };
    if (has("login") || has("signin"))
        return QCoreApplication::translate("WebViewScreen", "Sign In");
    if (has("register") || has("signup"))
        return QCoreApplication::translate("WebViewScreen", "Create Account");
    if (has("privacy"))
        return QCoreApplication::translate("WebViewScreen", "Privacy Policy");
    if (has("terms") || has("condition"))
        return QCoreApplication::translate("WebViewScreen", "Terms and Conditions");
    if (has("faq") || has("support") || has("help"))
        return QCoreApplication::translate("WebViewScreen", "Help & Support");
    return QCoreApplication::translate("WebViewScreen", "Web View");
}

std::optional<QUrl> productLinkAddress(const QString& ctaUrl) {
    QString text = ctaUrl.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.startsWith(QLatin1StringView("http://")) && !text.startsWith(QLatin1StringView("https://")))
        text.prepend(QLatin1StringView("https://"));
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty())
        return std::nullopt;
    return address;
}
