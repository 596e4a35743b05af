/*
 * Builds the navigation column and keeps it in step with each setLook call: entry width and
 * colours, the toggle's icon, text and visibility, the logo, and the column width. Clicks leave as
 * signals, and the owner answers with setSelected and setLook. Width changes step a
 * QVariantAnimation that sets a fixed width on each value, so the pages beside the column follow
 * it.
 */
#include "view/screens/desktop/main_sidebar.h"

#include "view/theme/theme_controller.h"
#include "view/transition/animation_policy.h"
#include "view/style/icon.h"
#include "view/screens/desktop/nav_entry.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int logoHeight = 40;
constexpr int sideMargin = 12;

// Draws the source into a side-by-side square clipped to corners of radius 10. It is rendered at
// the device ratio, so a 40 square on a 2x screen is 80 physical pixels.
QPixmap roundedSquare(const QPixmap& source, int side, qreal ratio) {
    // The buffer is sized in physical pixels, and setting the ratio keeps its logical size at
    // side.
    QPixmap rounded(QSize(side, side) * ratio);
    rounded.setDevicePixelRatio(ratio);
    // Filled transparent so the corners outside the clip stay see-through.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 10, 10);
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(0, 0, side, side), source);
    return rounded;
}
} // namespace

MainSidebar::MainSidebar(QWidget* parent)
    : QFrame(parent), m_logo(new QLabel(this)), m_toggle(new QToolButton(this)),
      m_widthAnimation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("mainSidebar"));
    setAttribute(Qt::WA_StyledBackground);
    // Matches m_wide, which starts true.
    setFixedWidth(wideWidth);
    m_logo->setObjectName(QStringLiteral("sidebarLogo"));
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setFixedHeight(logoHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(sideMargin, 24, sideMargin, 16);
    layout->setSpacing(4);
    layout->addWidget(m_logo);
    layout->addSpacing(28);
    for (const NavigationItem& item : navigationItems()) {
        auto* entry = new NavEntry(item, this);
        // The page is captured by value, so each entry's lambda emits its own page.
        connect(entry, &NavEntry::clicked, this, [this, page = item.page] { emit pageClicked(page); });
        m_entries.append(entry);
        layout->addWidget(entry);
    }
    layout->addStretch(1);

    m_toggle->setObjectName(QStringLiteral("sidebarToggle"));
    m_toggle->setAutoRaise(true);
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setIconSize(QSize(24, 24));
    connect(m_toggle, &QToolButton::clicked, this, &MainSidebar::toggleClicked);
    layout->addWidget(m_toggle, 0, Qt::AlignHCenter);

    m_widthAnimation->setDuration(resizeMs);
    m_widthAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedWidth(value.toInt()); });
}

void MainSidebar::setLook(bool wide, bool toggleVisible, const Theme& theme) {
    const bool dark = theme.dark;
    // Worked out before the fields are overwritten below.
    const bool changed = wide != m_wide || dark != m_dark;
    m_wide = wide;
    m_dark = dark;
    // Called on every resize of the window: setting a sheet restyles every child, so only a new colour sets it.
    const QString sheet = QStringLiteral("QFrame#mainSidebar { background-color: %1; }").arg(theme.sidebar.name());
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    for (NavEntry* entry : m_entries) {
        entry->setWide(wide);
        entry->setDark(dark);
    }
    m_toggle->setIcon(
        Icon::icon(wide ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"), theme.secondaryText));
    m_toggle->setToolTip(wide ? tr("Collapse") : tr("Expand"));
    m_toggle->setAccessibleName(wide ? tr("Collapse sidebar") : tr("Expand sidebar"));
    m_toggle->setVisible(toggleVisible);
    updateLogo();
    // The width is also off target while an animation runs, so a resize in the middle of it starts
    // it again from the current width.
    if (changed || width() != (wide ? wideWidth : narrowWidth))
        animateWidth(wide ? wideWidth : narrowWidth);
}

void MainSidebar::setSelected(MainPage page) {
    for (NavEntry* entry : m_entries)
        entry->setSelected(entry->item().page == page);
}

void MainSidebar::setUnreadCount(int count) {
    // Entries were added in navigationItems order, which is the enum order, so the index finds the
    // Notifications entry.
    entry(MainPage::Notifications)->setBadgeCount(count);
}

void MainSidebar::updateLogo() {
    const qreal ratio = devicePixelRatioF();
    if (m_wide) {
        QPixmap logo =
            Icon::logo(m_dark ? QStringLiteral("korvanedark") : QStringLiteral("korvanelight"), logoHeight, ratio);
        // A logo wider than the column is scaled down rather than cut off.
        const int room = wideWidth - 2 * sideMargin;
        if (logo.deviceIndependentSize().width() > room)
            logo = Icon::logo(m_dark ? QStringLiteral("korvanedark") : QStringLiteral("korvanelight"),
                              static_cast<int>(logoHeight * room / logo.deviceIndependentSize().width()), ratio);
        m_logo->setPixmap(logo);
        return;
    }
    // When narrow, the square app mark is shown with rounded corners instead of the wordmark.
    m_logo->setPixmap(roundedSquare(Icon::logo(QStringLiteral("korvanelogo"), logoHeight, ratio), logoHeight, ratio));
}

void MainSidebar::animateWidth(int target) {
    m_widthAnimation->stop();
    // Stopped first so a running animation cannot overwrite the width set here. When animations
    // are off or the column is hidden, the width jumps straight to the target.
    if (!Animations::enabled() || !isVisible()) {
        setFixedWidth(target);
        return;
    }
    m_widthAnimation->setStartValue(width());
    m_widthAnimation->setEndValue(target);
    m_widthAnimation->start();
}
