#pragma once
// A page whose screen is not part of the client yet: the page frame with its title, centred.

#include "view/widgets/page_frame.h"

class PlaceholderPage : public PageFrame {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
};
