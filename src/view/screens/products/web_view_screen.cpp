/*
 * Builds a full-width page with a back button and a title guessed from the address. The page is
 * filled by a WebPageView, which loads the address and judges every link before following it.
 */
#include "view/screens/products/web_view_screen.h"

#include "view/navigation/navigator.h"
#include "view/screens/products/web_links.h"
#include "view/screens/products/web_page_view.h"

#include <QVBoxLayout>

WebViewScreen::WebViewScreen(const QUrl& url, UrlLauncher& links, QWidget* parent)
    : PageFrame(Options()
                    .titled(titleFromUrl(url.toString()))
                    .withBackButton()
                    .contentWidth(QWIDGETSIZE_MAX)
                    .withInsets(QMargins(0, 8, 0, 0))
                    .filling(),
                parent),
      m_title(titleFromUrl(url.toString())) {
    setObjectName(QStringLiteral("webViewScreen"));
    // Stretch 1 lets the web content take all the height below the header.
    m_content = new WebPageView(url, links, PageFrame::content());
    column()->addWidget(m_content, 1);
    // The back arrow closes the page only when there is a page to go back to.
    setBackAction([this] {
        const Navigator* navigator = Navigator::of(this);
        // When this page is at the bottom of the stack the arrow does nothing, so the page is not
        // left.
        if (navigator && navigator->depth() > 1)
            leave();
    });
}
