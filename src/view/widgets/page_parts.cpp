/*
 * Factory functions that each create a parented widget and set its font, alignment and a "kind"
 * property that the application style sheet keys on. Colours therefore come from the theme's rules
 * rather than being set here. showLogo and mainButton read the current theme when called. The logo
 * must be shown again after a look change, while the main button relies on the accent being the
 * same in both looks.
 */
#include "view/widgets/page_parts.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/filled_button.h"

#include <QLabel>
#include <QToolButton>

QLabel* PageParts::heading(const QString& text, QWidget* parent, int pixelSize) {
    auto* label = new QLabel(text, parent);
    // PageFrame's first show searches its labels for this property to name the page for screen
    // readers.
    label->setProperty(headingProperty, true);
    label->setFont(TextStyles::outfitBold(pixelSize));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QLabel* PageParts::subtitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("kind", QStringLiteral("secondary"));
    label->setFont(TextStyles::outfitRegular(15));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QLabel* PageParts::fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(TextStyles::outfitMedium(14));
    return label;
}

QLabel* PageParts::fieldError(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setProperty("kind", QStringLiteral("fieldError"));
    label->setFont(TextStyles::outfitRegular(12));
    label->setWordWrap(true);
    // Starts hidden; setFieldError shows it only for non-empty text, so an unused error line takes
    // no space.
    label->hide();
    return label;
}

void PageParts::setFieldError(QLabel* line, const QString& message) {
    line->setText(message);
    // An empty message hides the line and any other text shows it; setFieldError(line, QString())
    // clears an earlier error.
    line->setVisible(!message.isEmpty());
}

QToolButton* PageParts::link(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setProperty("kind", QStringLiteral("link"));
    button->setText(text);
    button->setFont(TextStyles::outfitMedium(14));
    button->setCursor(Qt::PointingHandCursor);
    // StrongFocus lets both Tab and a click focus the link, so Enter can then press it.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(true);
    return button;
}

void PageParts::showLogo(QLabel* label, int height) {
    const bool dark = ThemeController::current().dark;
    // Chooses the wordmark by the current dark flag and scales it for the label's device pixel
    // ratio.
    label->setPixmap(Icon::logo(dark ? QStringLiteral("korvanedark") : QStringLiteral("korvanelight"), height,
                                label->devicePixelRatioF()));
}

FilledButton* PageParts::mainButton(const QString& text, std::function<void()> action, QWidget* parent) {
    // The accent and the colour on it are the same in both looks.
    const Theme& theme = ThemeController::current();
    auto* button = new FilledButton(text, theme.accent, std::move(action), parent);
    button->setLabelColor(theme.onAccent);
    button->setSpinnerColor(theme.onAccent);
    button->setLabelFont(TextStyles::outfitBold(16));
    button->setVerticalPadding(14);
    return button;
}

QLabel* PageParts::sectionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(TextStyles::outfitBold(14));
    label->setProperty("kind", QStringLiteral("sectionLabel"));
    label->setContentsMargins(4, 8, 0, 0);
    return label;
}

QWidget* PageParts::card(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setProperty("kind", QStringLiteral("card"));
    // Without WA_StyledBackground a plain QWidget would not paint the card background from the
    // style sheet.
    panel->setAttribute(Qt::WA_StyledBackground);
    return panel;
}
