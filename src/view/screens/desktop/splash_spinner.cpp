#include "view/screens/desktop/splash_spinner.h"

#include "controller/theme_controller_theme.h"

QColor SplashSpinner::colour(const Theme& theme) const {
    return theme.onSplash;
}
