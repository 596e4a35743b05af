/*
 * Paints one sidebar entry as a button: a tinted rounded background that fades with selection, the
 * icon and, when wide, the elided label. Only the Notifications entry carries a badge label,
 * placed over the icon's top-right corner. The sidebar pushes in selection, width and dark mode,
 * and each paint reads colours from the current theme. A factory installed once exposes every
 * entry to assistive tools as a selectable page tab with a press action.
 */
#include "view/screens/desktop/nav_entry.h"

#include "view/theme/theme_controller.h"
#include "view/transition/animation_policy.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/focus_ring.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int entryHeight = 48;
constexpr int sidePadding = 12;

// A screen reader meets the entries as the tabs of the main screen, the one whose page shows being selected.
class NavEntryAccessible : public QAccessibleWidget {
public:
    explicit NavEntryAccessible(NavEntry* entry) : QAccessibleWidget(entry, QAccessible::PageTab) {}

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        // With no accessible name set, the name falls back to the entry's visible text.
        if (kind == QAccessible::Name && text.isEmpty())
            text = entry()->text();
        return text;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = entry()->isSelected();
        return state;
    }
    // The press action comes first, followed by the base class's actions.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        if (action == pressAction())
            entry()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    NavEntry* entry() const { return static_cast<NavEntry*>(widget()); }
};

// Only NavEntry objects get this interface. Any other class gets nullptr, which leaves it to other
// factories.
QAccessibleInterface* navEntryInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("NavEntry"))
        return new NavEntryAccessible(static_cast<NavEntry*>(object));
    return nullptr;
}
} // namespace

NavEntry::NavEntry(NavigationItem item, QWidget* parent)
    : QAbstractButton(parent), m_item(std::move(item)), m_tintAnimation(new QVariantAnimation(this)) {
    // A function-local static is initialised once per process, so the factory is installed a
    // single time although six entries are built.
    static const bool accessible = [] {
        QAccessible::installFactory(navEntryInterface);
        return true;
    }();
    Q_UNUSED(accessible);
    // Uses the untranslated label, e.g. "navEntry_Settings", so the name is the same in every
    // language.
    setObjectName(QStringLiteral("navEntry_") + m_item.label);
    setText(displayLabel(m_item));
    setCursor(Qt::PointingHandCursor);
    setFont(TextStyles::outfitMedium(15));
    setFixedHeight(entryHeight);
    m_tintAnimation->setDuration(tintMs);
    connect(m_tintAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_tint = value.toReal();
        update();
    });
    // Other entries keep m_badge null, which is why the badge methods check for it.
    if (m_item.page == MainPage::Notifications) {
        m_badge = new QLabel(this);
        m_badge->setObjectName(QStringLiteral("notificationBadge"));
        m_badge->setAlignment(Qt::AlignCenter);
        m_badge->setFont(TextStyles::outfitBold(10));
        // Clicks on the badge go through to the entry underneath.
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_badge->hide();
    }
}

void NavEntry::setSelected(bool selected) {
    // Repeating the same value fires no accessibility event and leaves a running fade alone.
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (QAccessible::isActive()) {
        // The flag says which state changed, not its new value; readers query state() again to get
        // it.
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    const qreal target = selected ? 1.0 : 0.0;
    m_tintAnimation->stop();
    // Starts from the current m_tint, so a selection reversed mid-fade carries on from where it
    // is.
    if (Animations::enabled() && isVisible()) {
        m_tintAnimation->setStartValue(m_tint);
        m_tintAnimation->setEndValue(target);
        m_tintAnimation->start();
    } else {
        m_tint = target;
    }
    update();
}

void NavEntry::setWide(bool wide) {
    m_wide = wide;
    // The tooltip is set only when narrow, which is when the label is not painted.
    setToolTip(wide ? QString() : text());
    placeBadge();
    update();
}

void NavEntry::setDark(bool dark) {
    m_dark = dark;
    if (m_badge) {
        const Theme& theme = ThemeController::current();
        m_badge->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 8px;"
                                              " padding: 0 4px; }")
                                   .arg(theme.badge.name(), theme.onBadge.name()));
    }
    update();
}

QString NavEntry::badgeText(int count) {
    // 100 or more shows "99+", and 42 shows "42".
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

void NavEntry::keyPressEvent(QKeyEvent* event) {
    // Enter opens the page, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void NavEntry::setBadgeCount(int count) {
    if (!m_badge)
        return;
    // %n picks the plural form for the count.
    setAccessibleDescription(count > 0 ? tr("%n unread", nullptr, count) : QString());
    m_badge->setVisible(count > 0);
    m_badge->setText(badgeText(count));
    m_badge->adjustSize();
    placeBadge();
}

QSize NavEntry::sizeHint() const {
    // 196 is the wide column, 220, less its two 12 margins; 48 is the narrow 72 less the same
    // margins.
    return QSize(m_wide ? 196 : 48, entryHeight);
}

QRect NavEntry::iconRect() const {
    const int top = (height() - iconSize) / 2;
    const int left = m_wide ? sidePadding : (width() - iconSize) / 2;
    return QRect(left, top, iconSize, iconSize);
}

void NavEntry::placeBadge() {
    if (!m_badge)
        return;
    const QRect icon = iconRect();
    // At least 16 wide, so a single digit makes a circle with the 8 px radius set in setDark.
    const int badgeWidth = std::max(16, m_badge->sizeHint().width());
    m_badge->setFixedSize(badgeWidth, 16);
    // The badge is centred 2 px right of the icon's right edge and sits 6 px above its top.
    m_badge->move(icon.right() - badgeWidth / 2 + 2, icon.top() - 6);
}

void NavEntry::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeBadge();
}

void NavEntry::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_tint > 0) {
        QColor tint = theme.accent;
        // A tint of 0 to 1 gives an accent alpha of 0 to 0.10.
        tint.setAlphaF(0.10 * m_tint);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(rect(), 12, 12);
    }
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), 12);
    const QColor colour = m_selected ? theme.accent : theme.secondaryText;
    const QRect icon = iconRect();
    painter.drawPixmap(
        icon, Icon::pixmap(m_selected ? m_item.selectedIcon : m_item.icon, iconSize, colour, devicePixelRatioF()));
    if (!m_wide)
        return;
    const QColor textColour = m_selected ? theme.accent : theme.quietText;
    painter.setPen(textColour);
    painter.setFont(font());
    // The label starts 13 px right of the icon and stops sidePadding short of the entry's edge.
    const QRect textRect(icon.right() + 13, 0, width() - icon.right() - 13 - sidePadding, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}
