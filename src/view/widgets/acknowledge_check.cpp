/*
 * Pairs a theme-painted check mark with a wrapping label and routes input from both to the mark. A
 * release on the label or Enter on the mark toggles it through an event filter installed on each,
 * while Space stays with QCheckBox. Every change leaves through the mark's toggled signal,
 * re-emitted as this widget's own.
 */
#include "view/widgets/acknowledge_check.h"

#include "view/theme/theme_controller.h"
#include "view/style/text_styles.h"
#include "view/widgets/focus_ring.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
// The style's box takes its edge from the window colour and all but vanishes on the page; this one is drawn in
// the theme's colours: an outlined square, filled with the accent and ticked when on.
class CheckMark : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    // A 26-pixel square leaves 4 pixels around the 18-pixel box for the focus ring.
    QSize sizeHint() const override { return QSize(26, 26); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Any point of the widget counts as a hit, not only the style's indicator area.
    bool hitButton(const QPoint&) const override { return true; }
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = ThemeController::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hasFocus())
            FocusRing::paint(painter, QRectF(rect()), 6);
        const QRectF box(4, 4, 18, 18);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.accent);
            painter.drawRoundedRect(box, 4, 4);
            QPainterPath tick;
            // With box (4, 4, 18, 18) the tick runs from (8, 13) to (11.5, 17.5) to (18.5, 9).
            tick.moveTo(box.left() + 4, box.center().y());
            tick.lineTo(box.left() + 7.5, box.bottom() - 4.5);
            tick.lineTo(box.right() - 3.5, box.top() + 5);
            painter.setPen(QPen(theme.onAccent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
            return;
        }
        painter.setPen(QPen(theme.secondaryText, 2));
        painter.setBrush(theme.inputFill);
        // Inset by one pixel so the 2-pixel outline stays within the 18-pixel box.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
    }
};
} // namespace

AcknowledgeCheck::AcknowledgeCheck(const QString& text, QWidget* parent)
    : QWidget(parent), m_box(new CheckMark(this)), m_text(new QLabel(text, this)) {
    m_box->setObjectName(QStringLiteral("acknowledgeBox"));
    // The text lives in a separate label, so it is also set as the box's accessible name.
    m_box->setAccessibleName(text);
    m_text->setObjectName(QStringLiteral("acknowledgeText"));
    m_text->setWordWrap(true);
    m_text->setFont(TextStyles::outfitRegular(14));
    m_text->setCursor(Qt::PointingHandCursor);
    m_text->installEventFilter(this);
    m_box->installEventFilter(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Top-aligned so the box sits beside the first line when the text wraps.
    row->addWidget(m_box, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    connect(m_box, &QCheckBox::toggled, this, &AcknowledgeCheck::toggled);
}

bool AcknowledgeCheck::isChecked() const {
    return m_box->isChecked();
}

void AcknowledgeCheck::setChecked(bool checked) {
    m_box->setChecked(checked);
}

bool AcknowledgeCheck::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text && event->type() == QEvent::MouseButtonRelease) {
        // A release of any mouse button on the text toggles and is consumed.
        m_box->toggle();
        return true;
    }
    if (watched == m_box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_box->toggle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
