/*
 * Builds a settings row as a button, laid out as icon, title and subtitle, with a trailing switch
 * or chevron chosen by Kind. The labels ignore the mouse so presses reach the row itself.
 * paintEvent draws the hover tint, the optional divider and the focus ring over the card behind.
 * applyTheme sets the icon pixmaps; the constructor calls it once, and it must be called again
 * when the theme changes.
 */
#include "view/screens/settings/settings_row.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/focus_ring.h"
#include "view/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

SettingsRow::SettingsRow(Kind kind, QString iconName, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_iconName(std::move(iconName)) {
    // Only a link row is a button of its own; a switch row leaves the focus to its switch.
    setFocusPolicy(kind == Kind::link ? Qt::StrongFocus : Qt::NoFocus);
    if (kind == Kind::link)
        setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    m_icon = new QLabel(this);
    // Transparent for mouse events, so a press on the icon or the texts goes to the row button
    // underneath.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setFont(TextStyles::outfitMedium(15));
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setFont(TextStyles::outfitRegular(12));
    m_subtitle->setProperty("kind", QStringLiteral("secondary"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    if (kind == Kind::toggle) {
        m_toggle = new ToggleSwitch(this);
        // The switch gets the title as well, since in a toggle row it is the widget that takes
        // focus.
        m_toggle->setAccessibleName(title);
        row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    } else if (kind == Kind::link) {
        m_chevron = new QLabel(this);
        m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    }
    applyTheme(ThemeController::current());
}

void SettingsRow::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    // Keeps what assistive tools read in step with the visible subtitle.
    setAccessibleDescription(subtitle);
}

QString SettingsRow::subtitle() const {
    return m_subtitle->text();
}

void SettingsRow::applyTheme(const Theme& theme) {
    const qreal ratio = devicePixelRatioF();
    m_icon->setPixmap(Icon::pixmap(m_iconName, 22, theme.accent, ratio));
    if (m_chevron)
        m_chevron->setPixmap(Icon::pixmap(QStringLiteral("chevron_right"), 20, theme.secondaryText, ratio));
    if (m_toggle)
        m_toggle->update();
}

void SettingsRow::setDividerAbove(bool divider) {
    m_divider = divider;
    update();
}

QSize SettingsRow::sizeHint() const {
    // The hint comes from the layout, so a longer wrapped subtitle makes the row taller.
    // minimumSizeHint returns the same size, so the row is never squeezed below it.
    return layout()->sizeHint();
}

void SettingsRow::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only link rows are tinted, since only they act on a click.
    if (m_kind == Kind::link && underMouse())
        painter.fillRect(rect(), theme.inputFill);
    if (m_divider)
        painter.fillRect(QRect(16, 0, width() - 32, 1), theme.inputBorder);
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 8);
}
