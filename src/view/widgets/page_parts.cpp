#include "view/widgets/page_parts.h"

#include "controller/theme_controller.h"
#include "utils/my_font.h"
#include "view/widgets/plain_btn.h"

#include <QLabel>
#include <QToolButton>

QLabel* PageParts::heading(const QString& text, QWidget* parent, int pixelSize) {
    auto* label = new QLabel(text, parent);
    label->setFont(MyFont::outfitBold(pixelSize));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QLabel* PageParts::subtitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("kind", QStringLiteral("secondary"));
    label->setFont(MyFont::outfitRegular(15));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QLabel* PageParts::fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(MyFont::outfitMedium(14));
    return label;
}

QLabel* PageParts::fieldError(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setProperty("kind", QStringLiteral("fieldError"));
    label->setFont(MyFont::outfitRegular(12));
    label->setWordWrap(true);
    label->hide();
    return label;
}

void PageParts::setFieldError(QLabel* line, const QString& message) {
    line->setText(message);
    line->setVisible(!message.isEmpty());
}

QToolButton* PageParts::link(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setProperty("kind", QStringLiteral("link"));
    button->setText(text);
    button->setFont(MyFont::outfitMedium(14));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(true);
    return button;
}

PlainBtn* PageParts::mainButton(const QString& text, std::function<void()> action, QWidget* parent) {
    // The accent and the colour on it are the same in both looks.
    const Theme& theme = ThemeController::current();
    auto* button = new PlainBtn(text, theme.accent, std::move(action), parent);
    button->setLabelColor(theme.onAccent);
    button->setSpinnerColor(theme.onAccent);
    button->setLabelFont(MyFont::outfitBold(16));
    button->setVerticalPadding(14);
    return button;
}
