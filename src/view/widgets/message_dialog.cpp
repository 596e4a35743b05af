/*
 * Lays out a titled message card with a right-aligned row of filled buttons, each of which ends
 * the dialog through done() with its own value. addButton makes accent or transparent buttons. It
 * records either the default (main) or the first plain button. addDestructiveButton then points
 * Enter's default at that first plain button. Plain buttons must therefore be added before the
 * destructive one for it to take effect.
 */
#include "view/widgets/message_dialog.h"

#include "view/theme/theme_controller.h"
#include "view/style/text_styles.h"
#include "view/widgets/filled_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

MessageDialog::MessageDialog(const QString& title, const QString& message, QWidget* parent)
    : ModalDialog(parent), m_title(new QLabel(title, this)), m_message(new QLabel(message, this)),
      m_buttons(new QHBoxLayout) {
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setFont(TextStyles::outfitBold(20));
    m_title->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("dialogMessage"));
    m_message->setFont(TextStyles::outfitRegular(15));
    m_message->setWordWrap(true);
    m_message->setProperty("kind", QStringLiteral("secondary"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addSpacing(8);
    m_buttons->setSpacing(8);
    // The leading stretch pushes every button added later to the right edge.
    m_buttons->addStretch(1);
    layout->addLayout(m_buttons);
}

void MessageDialog::addButton(const QString& label, const QVariant& value, bool main) {
    const Theme& theme = ThemeController::current();
    auto* button = new FilledButton(
        label, main ? theme.accent : Qt::transparent, [this, value] { done(value); }, this);
    button->setObjectName(QStringLiteral("dialogButton_") + value.toString());
    button->setLabelFont(TextStyles::outfitMedium(15));
    button->setLabelColor(main ? theme.onAccent : theme.accent);
    button->setMinimumWidth(96);
    // A later main button replaces an earlier default; only the first plain button is remembered.
    if (main)
        setDefaultButton(button);
    else if (!m_firstPlain)
        m_firstPlain = button;
    m_buttons->addWidget(button);
}

void MessageDialog::addDestructiveButton(const QString& label, const QVariant& value) {
    const Theme& theme = ThemeController::current();
    auto* button = new FilledButton(
        label, theme.error, [this, value] { done(value); }, this);
    button->setObjectName(QStringLiteral("dialogButton_") + value.toString());
    button->setLabelFont(TextStyles::outfitMedium(15));
    button->setLabelColor(theme.onError);
    button->setMinimumWidth(96);
    if (m_firstPlain)
        setDefaultButton(m_firstPlain);
    m_buttons->addWidget(button);
}

QSize MessageDialog::sizeHint() const {
    // Fixed width of 420; the height still comes from the layout.
    return QSize(420, ModalDialog::sizeHint().height());
}
