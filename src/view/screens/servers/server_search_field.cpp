/*
 * Sets up a line edit for searching servers, with a fixed height, a clear button and a leading
 * action that holds the search icon. applyTheme recolours that icon with the theme's secondary
 * text colour.
 */
#include "view/screens/servers/server_search_field.h"

#include "view/theme/theme.h"
#include "view/style/icon.h"

ServerSearchField::ServerSearchField(int height, QWidget* parent)
    : QLineEdit(parent), m_icon(addAction(QIcon(), QLineEdit::LeadingPosition)) {
    setObjectName(QStringLiteral("serverSearch"));
    setPlaceholderText(tr("Search country or server..."));
    setAccessibleName(tr("Search servers"));
    setFixedHeight(height);
    setClearButtonEnabled(true);
}

void ServerSearchField::applyTheme(const Theme& theme) {
    m_icon->setIcon(Icon::icon(QStringLiteral("search"), theme.secondaryText));
}
