#include "view/screens/products/web_view_screen.h"

#include "controller/theme_controller.h"
#include "utils/app_navigator.h"
#include "utils/icon.h"
#include "utils/my_font.h"
#include "view/screens/products/web_links.h"
#include "view/screens/products/web_page_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

WebViewScreen::WebViewScreen(const QUrl& url, UrlLauncher& links, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("webViewScreen"));
    setProperty("kind", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);

    auto* topBar = new QWidget(this);
    topBar->setProperty("kind", QStringLiteral("topBar"));
    topBar->setAttribute(Qt::WA_StyledBackground);
    m_back = new QToolButton(topBar);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setIconSize(QSize(24, 24));
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setToolTip(tr("Back"));
    connect(m_back, &QToolButton::clicked, this, &WebViewScreen::goBack);
    m_title = new QLabel(topBar);
    m_title->setObjectName(QStringLiteral("webViewTitle"));
    m_title->setFont(MyFont::outfitBold(20));
    m_title->setMinimumWidth(0);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const QString fullTitle = titleFromUrl(url.toString());
    m_title->setText(fullTitle);
    m_title->setToolTip(fullTitle);
    auto* bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);

    m_content = new WebPageView(url, links, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(m_content, 1);
    applyTheme();
}

QString WebViewScreen::title() const {
    return m_title->text();
}

void WebViewScreen::goBack() {
    Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->depth() > 1)
        navigator->remove(this);
}

void WebViewScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WebViewScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyTheme();
    QWidget::changeEvent(event);
}

void WebViewScreen::applyTheme() {
    m_back->setIcon(Icon::icon(QStringLiteral("arrow_back"), ThemeController::current().topBarForeground));
}
