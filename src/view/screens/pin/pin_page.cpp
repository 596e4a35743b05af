/*
 * Builds the layout the PIN pages share and paints the round icon badge at its top. The
 * constructor stacks badge, title, text, PIN field and an extras layout in the frame's column, and
 * forwards the field's completed signal to the page's pinCompleted override. setTexts changes the
 * labels and the field's accessible name and description together; resetField empties the field
 * and puts focus back in it.
 */
#include "view/screens/pin/pin_page.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/widgets/page_parts.h"
#include "view/widgets/pin_field.h"
#include "view/widgets/scrollable_page_body.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

IconBadge::IconBadge(const QString& icon, QWidget* parent) : QWidget(parent), m_icon(icon) {
    setObjectName(QStringLiteral("iconBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconBadge::setIcon(const QString& icon) {
    m_icon = icon;
    update();
}

QSize IconBadge::sizeHint() const {
    // A compact height gives an 88-pixel badge, otherwise 120; with the fixed size policy set in
    // the constructor this hint is the badge's size.
    const int side = ScrollablePageBody::isCompactHeight(this) ? 88 : 120;
    return QSize(side, side);
}

void IconBadge::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle uses the smaller side and is centred, so a widget that is not square still gets a
    // round badge.
    const int side = std::min(width(), height());
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QColor tint = theme.accent;
    tint.setAlphaF(0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(circle);
    // The icon takes half the diameter: 60 in a 120 badge, 44 in an 88 one.
    const int iconSide = side / 2;
    const QRect iconRect(static_cast<int>(circle.center().x()) - iconSide / 2,
                         static_cast<int>(circle.center().y()) - iconSide / 2, iconSide, iconSide);
    painter.drawPixmap(iconRect, Icon::pixmap(m_icon, iconSide, theme.accent, devicePixelRatioF()));
}

PinPage::PinPage(const Options& options, const QString& icon, QWidget* parent)
    : PageFrame(options, parent), m_badge(new IconBadge(icon, content())),
      m_title(PageParts::heading(QString(), content())), m_text(PageParts::subtitle(QString(), content())),
      m_field(new PinField(content())), m_extras(new QVBoxLayout) {
    m_title->setObjectName(QStringLiteral("pinTitle"));
    m_text->setObjectName(QStringLiteral("pinText"));
    column()->setSpacing(14);
    column()->addWidget(m_badge, 0, Qt::AlignHCenter);
    column()->addSpacing(8);
    column()->addWidget(m_title);
    column()->addWidget(m_text);
    column()->addSpacing(12);
    column()->addWidget(m_field, 0, Qt::AlignHCenter);
    column()->addSpacing(8);
    m_extras->setSpacing(12);
    column()->addLayout(m_extras);
    setFirstFocus(m_field);
    // pinCompleted is virtual, so each page's own override receives the finished entry.
    connect(m_field, &PinField::completed, this, [this](const QString& pin) { pinCompleted(pin); });
}

void PinPage::setTexts(const QString& title, const QString& text) {
    m_title->setText(title);
    m_text->setText(text);
    // A screen reader names the field by the step it is at.
    m_field->setAccessibleName(title);
    m_field->setAccessibleDescription(text);
}

void PinPage::resetField() {
    // The field gets focus back as well, so typing goes on in the emptied boxes.
    m_field->clear();
    m_field->setFocus(Qt::OtherFocusReason);
}
