#pragma once
// The splash screen's progress spinner: the turning arc in the colour that stands on the splash background.

#include "view/widgets/progress_spinner.h"

class SplashSpinner : public ProgressSpinner {
    Q_OBJECT
public:
    explicit SplashSpinner(int side, QWidget* parent = nullptr) : ProgressSpinner(side, parent) {}

protected:
    QColor colour(const Theme& theme) const override;
};
