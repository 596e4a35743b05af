/*
 * Builds the server select sheet and drives its slide: a header of icon, title, refresh and close
 * over the search field and the catalogue list, whose query follows the search text. One 0-to-1
 * animation runs forward on the first show and backward on close, and applySlide turns its value
 * into a vertical offset below the rest rectangle that placeAt records. Close, Escape and a pick
 * all go through closePanel, which acts once and calls the owner's callback after the slide. The
 * refresh button, and an empty catalogue on first show, start the list's refresh as a detached
 * task.
 */
#include "view/screens/home/desktop_server_select_panel.h"

#include "controller/connection/connection_controller.h"
#include "view/theme/theme_controller.h"
#include "view/transition/animation_policy.h"
#include "core/detached_task.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/screens/home/home_look.h"
#include "view/screens/servers/server_catalogue_list.h"
#include "view/screens/servers/server_search_field.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// The accessible name is the tooltip text, so screen readers announce the same word the hover
// shows; auto-raise keeps the button flat until hovered.
QToolButton* headerButton(const QString& tip, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

DesktopServerSelectPanel::DesktopServerSelectPanel(ConnectionController& connection, std::function<void()> onClose,
                                                   QWidget* parent)
    : QWidget(parent), m_connection(connection), m_onClose(std::move(onClose)),
      m_search(new ServerSearchField(40, this)), m_icon(new QLabel(this)),
      m_refresh(headerButton(tr("Refresh"), QStringLiteral("panelRefresh"), this)),
      m_close(headerButton(tr("Close"), QStringLiteral("panelClose"), this)),
      m_list(new ServerCatalogueList(connection, ServerListLook::panel(), this)), m_slide(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("serverSelectPanel"));
    setAttribute(Qt::WA_StyledBackground, false);

    auto* title = new QLabel(tr("Select Server"), this);
    title->setFont(TextStyles::outfitBold(18));

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(m_icon);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_refresh);
    header->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 0);
    layout->setSpacing(12);
    layout->addLayout(header);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);

    connect(m_search, &QLineEdit::textChanged, m_list, &ServerCatalogueList::setQuery);
    m_list->takeKeysFrom(m_search);
    connect(m_refresh, &QToolButton::clicked, this, [this] { startDetached("panel refresh", m_list->refresh()); });
    connect(m_close, &QToolButton::clicked, this, [this] { startDetached("panel close", closePanel()); });
    // A pick closes the panel the same way as the close button, so it too slides out before the
    // callback runs.
    connect(m_list, &ServerCatalogueList::picked, this, [this] { startDetached("panel close", closePanel()); });

    m_slide->setDuration(slideMs);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, &DesktopServerSelectPanel::applySlide);
    // Icons are set here from the theme in force; a later switch needs another applyTheme call.
    applyTheme(ThemeController::current());
}

void DesktopServerSelectPanel::applyTheme(const Theme& theme) {
    m_icon->setPixmap(Icon::pixmap(QStringLiteral("server"), 24, theme.accent, devicePixelRatioF()));
    m_refresh->setIcon(Icon::icon(QStringLiteral("refresh"), theme.secondaryText));
    m_close->setIcon(Icon::icon(QStringLiteral("close"), theme.secondaryText));
    m_search->applyTheme(theme);
    update();
}

void DesktopServerSelectPanel::placeAt(const QRect& rest) {
    m_rest = rest;
    resize(rest.size());
    applySlide();
}

void DesktopServerSelectPanel::applySlide() {
    // While the slide runs, or once closing has begun, the animation's value decides; otherwise
    // the panel is fully in after the first show and fully out before it. The offset is the hidden
    // share of the height: with a 400-pixel rest and a value of 0.25, the panel sits 300 pixels
    // below its rest top.
    const qreal shown = m_slide->state() == QAbstractAnimation::Running || m_closing ? m_slide->currentValue().toReal()
                                                                                     : (m_opened ? 1.0 : 0.0);
    move(m_rest.x(), m_rest.y() + qRound((1.0 - shown) * m_rest.height()));
}

void DesktopServerSelectPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show slides in, loads and takes focus; a later show leaves the panel where it
    // is.
    if (m_opened)
        return;
    m_opened = true;
    if (Animations::enabled()) {
        m_slide->setDirection(QAbstractAnimation::Forward);
        m_slide->start();
    }
    // With animations off the slide never runs, so this call puts the panel straight at its rest.
    applySlide();
    if (m_connection.servers().empty())
        startDetached("panel refresh", m_list->refresh());
    else
        m_list->preCacheFlags();
    m_search->setFocus();
}

QCoro::Task<> DesktopServerSelectPanel::closePanel() {
    if (m_closing)
        co_return;
    m_closing = true;
    // The owner may delete the panel while the slide is awaited; the guard notices that, so no
    // member is touched afterwards.
    QPointer<DesktopServerSelectPanel> self(this);
    if (Animations::enabled() && isVisible()) {
        m_slide->setDirection(QAbstractAnimation::Backward);
        // A close during the opening slide reverses it from its current value instead of
        // restarting from fully in.
        if (m_slide->state() != QAbstractAnimation::Running)
            m_slide->start();
        co_await qCoro(m_slide, &QAbstractAnimation::finished);
        if (!self)
            co_return;
    }
    if (m_onClose)
        m_onClose();
}

void DesktopServerSelectPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        startDetached("panel close", closePanel());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesktopServerSelectPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = ThemeController::current();
    QPainterPath sheet;
    const QRectF area(rect());
    // The rectangle is stretched by the corner radius below the widget, so only the top corners
    // show rounded and the bottom edge is square.
    sheet.addRoundedRect(area.adjusted(0, 0, 0, cornerRadius), cornerRadius, cornerRadius);
    painter.fillPath(sheet, HomeColours::of(theme).sheet);
}
