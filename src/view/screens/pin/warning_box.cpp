/*
 * Builds the PIN warning as a holder widget with two stacked parts: a framed box with a bold
 * heading and a word-wrapped body, and an acknowledgement check under it. The frame and the
 * heading carry a "kind" property, so their colours come from styling rather than fixed values.
 */
#include "view/screens/pin/warning_box.h"

#include "view/style/text_styles.h"
#include "view/widgets/acknowledge_check.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

QWidget* WarningBox::make(const QString& title, const QString& text, const QString& checkboxText,
                          AcknowledgeCheck** acknowledge, QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("pinWarning"));
    auto* box = new QFrame(holder);
    box->setProperty("kind", QStringLiteral("dangerBox"));
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(16, 14, 16, 14);
    inner->setSpacing(6);
    auto* heading = new QLabel(title, box);
    heading->setObjectName(QStringLiteral("warningTitle"));
    heading->setProperty("kind", QStringLiteral("danger"));
    heading->setFont(TextStyles::outfitBold(15));
    auto* body = new QLabel(text, box);
    body->setObjectName(QStringLiteral("warningText"));
    body->setWordWrap(true);
    body->setFont(TextStyles::outfitRegular(14));
    inner->addWidget(heading);
    inner->addWidget(body);
    *acknowledge = new AcknowledgeCheck(checkboxText, holder);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(box);
    layout->addWidget(*acknowledge);
    return holder;
}
