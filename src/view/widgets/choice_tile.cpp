/*
 * Builds the tile's icon, text column and mark from labels that let mouse events through, so the
 * whole row acts as one button. It paints the card, tint, border and focus ring itself from the
 * current theme.
 */
#include "view/widgets/choice_tile.h"

#include "view/theme/theme_controller.h"
#include "view/style/text_styles.h"
#include "view/widgets/focus_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

ChoiceTile::ChoiceTile(const QString& title, const QString& subtitle, QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    m_icon = new QLabel(this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setFont(TextStyles::outfitMedium(15));
    texts->addWidget(titleLabel);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setFont(TextStyles::outfitRegular(12));
    m_subtitle->setProperty("kind", QStringLiteral("secondary"));
    // A hidden empty subtitle takes no space, leaving the title alone in the column.
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_mark = new QLabel(this);
    m_mark->setObjectName(QStringLiteral("tileMark"));
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    // Runs last so it covers every label made above, the title included.
    for (QLabel* label : findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChoiceTile::setSelected(bool selected) {
    // Only repaints; nothing is emitted, so callers keep the selection in step themselves.
    m_selected = selected;
    update();
}

QString ChoiceTile::subtitle() const {
    return m_subtitle->text();
}

QSize ChoiceTile::sizeHint() const {
    return layout()->sizeHint();
}

void ChoiceTile::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the 1.2-pixel border is not clipped at the edges.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = m_selected ? theme.accent : theme.card;
    if (m_selected)
        fill.setAlphaF(0.12);
    // The first pass always lays an opaque card; a selected tile then draws the accent at 12 %
    // alpha over it, so the tint never shows what lies behind.
    painter.setBrush(m_selected ? theme.card : fill);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(box, 12, 12);
    if (m_selected)
        painter.setBrush(fill);
    else if (underMouse())
        painter.setBrush(theme.inputFill);
    else
        painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_selected ? theme.accent : theme.inputBorder, 1.2));
    painter.drawRoundedRect(box, 12, 12);
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), 12);
}
