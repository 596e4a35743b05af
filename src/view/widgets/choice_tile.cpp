#include "view/widgets/choice_tile.h"

#include "utils/my_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

ChoiceTile::ChoiceTile(const QString& title, const QString& subtitle, QWidget* parent) : QPushButton(parent) {
    setProperty("kind", QStringLiteral("tile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setFont(MyFont::outfitMedium(15));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_title);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setFont(MyFont::outfitRegular(12));
    m_subtitle->setProperty("kind", QStringLiteral("secondary"));
    m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_mark = new QLabel(this);
    m_mark->setObjectName(QStringLiteral("tileMark"));
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mark->setFont(MyFont::outfitBold(12));
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
}

void ChoiceTile::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    setProperty("kind", selected ? QStringLiteral("tileSelected") : QStringLiteral("tile"));
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void ChoiceTile::setLeading(QWidget* widget) {
    auto* row = static_cast<QHBoxLayout*>(layout());
    widget->setParent(this);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->replaceWidget(m_icon, widget);
    m_icon->hide();
}

void ChoiceTile::setMarkIcon(const QPixmap& pixmap) {
    m_mark->setProperty("kind", QString());
    m_mark->setText(QString());
    m_mark->setPixmap(pixmap);
    style()->unpolish(m_mark);
    style()->polish(m_mark);
}

void ChoiceTile::setMarkText(const QString& text) {
    m_mark->setPixmap(QPixmap());
    m_mark->setText(text);
    m_mark->setProperty("kind", QStringLiteral("pill"));
    style()->unpolish(m_mark);
    style()->polish(m_mark);
}

QString ChoiceTile::markText() const {
    return m_mark->text();
}

QSize ChoiceTile::sizeHint() const {
    return layout()->sizeHint();
}
