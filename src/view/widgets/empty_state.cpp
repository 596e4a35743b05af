/*
 * Builds the two placeholder panels of list pages. One is a column with a themed icon over a line
 * of text; the other is a column holding a single accent spinner. Both end in a stretch, so their
 * content stays at the top.
 */
#include "view/widgets/empty_state.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/spinner.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString& icon, const QString& text, const QString& textName, int top, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_picture(new QLabel(this)) {
    auto* column = new QVBoxLayout(this);
    // Only the top margin varies with `top`; the sides and the bottom stay at 24.
    column->setContentsMargins(24, top, 24, 24);
    column->setSpacing(16);
    m_picture->setAlignment(Qt::AlignCenter);
    auto* line = new QLabel(text, this);
    line->setObjectName(textName);
    line->setAlignment(Qt::AlignCenter);
    line->setFont(TextStyles::outfitMedium(16));
    line->setProperty("kind", QStringLiteral("secondary"));
    column->addWidget(m_picture);
    column->addWidget(line);
    column->addStretch(1);
}

void EmptyState::applyTheme(const Theme& theme) {
    // The picture label stays empty until this is first called. The pixmap is rendered at 64
    // logical pixels for the widget's device pixel ratio, so it stays sharp on high-density
    // screens.
    m_picture->setPixmap(Icon::pixmap(m_icon, 64, theme.secondaryText, devicePixelRatioF()));
}

QWidget* makeLoadingPanel(const QString& spinnerName, int top, QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, top, 0, 0);
    auto* spinner = new Spinner(36, &Theme::accent, panel);
    spinner->setObjectName(spinnerName);
    column->addWidget(spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
    return panel;
}
