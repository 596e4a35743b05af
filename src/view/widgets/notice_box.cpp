/*
 * Draws a rounded tinted panel behind an icon label and a column holding an optional bold heading
 * and the wrapped text. The tone picks both the icon (warning or info) and the colour used by
 * paintEvent. applyIcon renders the pixmap at the widget's device pixel ratio. changeEvent reruns
 * it on palette changes so the icon follows a theme switch, while the panel itself is repainted
 * from the theme each time.
 */
#include "view/widgets/notice_box.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

NoticeBox::NoticeBox(Tone tone, const QString& heading, const QString& text, QWidget* parent)
    : QWidget(parent), m_tone(tone) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    // AlignTop keeps the icon level with the first line when the text wraps onto several.
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    // No heading label is created for an empty heading, so the text then sits at the top.
    if (!heading.isEmpty()) {
        auto* head = new QLabel(heading, this);
        head->setFont(TextStyles::outfitBold(14));
        texts->addWidget(head);
    }
    m_text = new QLabel(text, this);
    m_text->setFont(TextStyles::outfitRegular(13));
    m_text->setWordWrap(true);
    texts->addWidget(m_text);
    row->addLayout(texts, 1);
    applyIcon();
}

void NoticeBox::setText(const QString& text) {
    m_text->setText(text);
}

QString NoticeBox::text() const {
    return m_text->text();
}

void NoticeBox::applyIcon() {
    const Theme& theme = ThemeController::current();
    const bool warning = m_tone == Tone::warning;
    m_icon->setPixmap(Icon::pixmap(warning ? QStringLiteral("warning") : QStringLiteral("info"), 20,
                                   warning ? theme.error : theme.accent, devicePixelRatioF()));
}

void NoticeBox::changeEvent(QEvent* event) {
    // The app palette changes with the theme; the icon's colour follows.
    if (event->type() == QEvent::PaletteChange)
        applyIcon();
    QWidget::changeEvent(event);
}

void NoticeBox::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QColor tone = m_tone == Tone::warning ? theme.error : theme.accent;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tone;
    // The fill is the tone at 16% opacity on dark looks and 10% on light ones; the border uses
    // 45%.
    fill.setAlphaF(theme.dark ? 0.16 : 0.10);
    tone.setAlphaF(0.45);
    painter.setPen(QPen(tone, 1));
    painter.setBrush(fill);
    // Inset by half a pixel so the 1-pixel pen lands on whole pixels inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
