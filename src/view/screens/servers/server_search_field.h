#pragma once
// The search box of the server lists: the hint "Search country or server...", a search icon in front and a clear
// button; every change of its text is a new query for the list.

#include <QLineEdit>

struct Theme;

class ServerSearchField : public QLineEdit {
    Q_OBJECT
public:
    ServerSearchField(int height, QWidget* parent = nullptr);

    void applyTheme(const Theme& theme);

private:
    QAction* m_icon;
};
