#include "view/widgets/page_frame.h"

#include "view/widgets/accessible_interfaces.h"
#include "view/widgets/page_parts.h"

#include "view/theme/theme_controller.h"
#include "view/navigation/navigator.h"
#include "core/dependency_registry.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/scrollable_page_body.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

PageFrame::PageFrame(const Options& options, QWidget* parent) : QWidget(parent), m_options(options) {
    setProperty("kind", options.background == Background::main ? QStringLiteral("main") : QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // The page takes the keys when no control has the focus, but is no Tab stop: nothing would show where it is.
    setFocusPolicy(Qt::ClickFocus);
    AccessibleInterfaces::install();
    setAccessibleName(options.title);
    // The frame's one tie to the theme: every page re-applies its look through it.
    if (ThemeController* theme = findInRegistry<ThemeController>()) {
        connect(theme, &ThemeController::darkModeChanged, this, [this] {
            if (m_shown)
                reapplyTheme();
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (!options.title.isEmpty() || options.backButton) {
        // The title sits over the content column, not at the window's edge, so a wide window keeps them aligned.
        auto* topRow = new QHBoxLayout;
        topRow->setContentsMargins(options.insets.left(), 10, options.insets.right(), 0);
        m_topBar = new QWidget(this);
        m_topBar->setObjectName(QStringLiteral("topBar"));
        m_topBar->setMaximumWidth(options.maxContentWidth);
        topRow->addStretch(1);
        topRow->addWidget(m_topBar, 100);
        topRow->addStretch(1);
        auto* bar = new QHBoxLayout(m_topBar);
        bar->setContentsMargins(0, 0, 0, 0);
        bar->setSpacing(8);
        if (options.backButton) {
            m_back = new QToolButton(m_topBar);
            m_back->setObjectName(QStringLiteral("backButton"));
            m_back->setIconSize(QSize(24, 24));
            m_back->setCursor(Qt::PointingHandCursor);
            m_back->setFocusPolicy(Qt::StrongFocus);
            m_back->setToolButtonStyle(Qt::ToolButtonIconOnly);
            m_back->setToolTip(tr("Back"));
            m_back->setAccessibleName(tr("Back"));
            m_back->setFont(TextStyles::outfitMedium(15));
            connect(m_back, &QToolButton::clicked, this, &PageFrame::goBack);
            bar->addWidget(m_back);
        }
        m_title = new QLabel(options.title, m_topBar);
        m_title->setObjectName(QStringLiteral("pageTitle"));
        m_title->setFont(TextStyles::outfitBold(20));
        bar->addWidget(m_title, 1);
        layout->addLayout(topRow);
    }

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("pageContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    m_body = new ScrollablePageBody(m_content, options.maxContentWidth, options.insets, this, options.fill);
    layout->addWidget(m_body, 1);

    if (options.footer) {
        m_footer = new QLabel(tr("Your privacy, protected"), this);
        m_footer->setObjectName(QStringLiteral("privacyFooter"));
        m_footer->setProperty("kind", QStringLiteral("secondary"));
        m_footer->setFont(TextStyles::outfitRegular(12));
        m_footer->setAlignment(Qt::AlignCenter);
        m_footer->setContentsMargins(0, 6, 0, 12);
        layout->addWidget(m_footer);
    }
}

void PageFrame::setTitle(const QString& title) {
    setAccessibleName(title);
    if (m_title)
        m_title->setText(title);
}

void PageFrame::addTopBarAction(QWidget* widget) {
    if (!m_topBar)
        return;
    widget->setParent(m_topBar);
    m_topBar->layout()->addWidget(widget);
}

void PageFrame::setBackText(const QString& text) {
    if (!m_back)
        return;
    m_back->setText(text);
    m_back->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void PageFrame::leave() {
    if (Navigator* navigator = Navigator::of(this))
        navigator->remove(this);
}

bool PageFrame::isOnStack() const {
    const Navigator* navigator = Navigator::of(this);
    return navigator && navigator->pages().contains(const_cast<PageFrame*>(this));
}

void PageFrame::goBack() {
    if (m_backAction)
        m_backAction();
    else
        leave();
}

void PageFrame::applyTheme(const Theme&) {}

void PageFrame::reapplyTheme() {
    const Theme& theme = ThemeController::current();
    if (m_back)
        m_back->setIcon(Icon::icon(QStringLiteral("arrow_back"), theme.text));
    applyTheme(theme);
}

void PageFrame::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A focused push button (a link, a card) answers Enter itself; anywhere else Enter is the main action.
        auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        if (button && !button->isCheckable() && isAncestorOf(button)) {
            if (button->isEnabled())
                button->click();
            return;
        }
        if (m_mainAction) {
            m_mainAction();
            return;
        }
        break;
    }
    case Qt::Key_Escape:
        if (m_back && m_options.dismissible && m_back->isVisible()) {
            goBack();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void PageFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown) {
        // Uncovered (the page above left the stack, taking the focus with it): the user starts here again. A
        // focus still on something visible (the sidebar that chose this page) stays where the user put it.
        const QWidget* focused = window()->focusWidget();
        if (!focused || !focused->isVisible())
            takeFirstFocus();
        return;
    }
    m_shown = true;
    // A screen reader names the page by its title, or else by its heading.
    if (accessibleName().isEmpty()) {
        for (const QLabel* label : findChildren<QLabel*>()) {
            if (label->property(PageParts::headingProperty).toBool() && !label->text().isEmpty()) {
                setAccessibleName(label->text());
                break;
            }
        }
    }
    reapplyTheme();
    takeFirstFocus();
}

void PageFrame::takeFirstFocus() {
    if (m_firstFocus)
        m_firstFocus->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}
