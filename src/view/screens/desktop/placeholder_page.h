#pragma once
// A main page whose screen is not part of the client yet: the page background and its title, centred.

#include <QWidget>

class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
};
