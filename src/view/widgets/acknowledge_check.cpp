#include "view/widgets/acknowledge_check.h"

#include "utils/my_font.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

AcknowledgeCheck::AcknowledgeCheck(const QString& text, QWidget* parent)
    : QWidget(parent), m_box(new QCheckBox(this)), m_text(new QLabel(text, this)) {
    m_box->setObjectName(QStringLiteral("acknowledgeBox"));
    m_text->setObjectName(QStringLiteral("acknowledgeText"));
    m_text->setWordWrap(true);
    m_text->setFont(MyFont::outfitRegular(14));
    m_text->setCursor(Qt::PointingHandCursor);
    m_text->installEventFilter(this);
    m_box->installEventFilter(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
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
