/*
 * Builds a page on the main background that holds only the given title, set in the bold 24 face
 * and centred in the frame's column, with the object names that style sheets select on.
 */
#include "view/screens/desktop/placeholder_page.h"

#include "utils/my_font.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent)
    : PageFrame(Options().onMainBackground(), parent) {
    setObjectName(QStringLiteral("placeholderPage"));
    auto* heading = new QLabel(title, content());
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setFont(MyFont::outfitBold(24));
    heading->setAlignment(Qt::AlignCenter);
    column()->addWidget(heading);
}
