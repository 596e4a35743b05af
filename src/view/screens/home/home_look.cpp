#include "view/screens/home/home_look.h"

#include "controller/theme_controller_theme.h"

HomeColours HomeColours::of(const Theme& theme) {
    HomeColours colours;
    colours.idleCircle = QColor(0xE0, 0xE0, 0xE0);
    colours.idleIcon = theme.secondaryText;
    colours.blocked = QColor(0xD3, 0x2F, 0x2F);
    colours.cardFrom = theme.accent;
    colours.cardTo = theme.accent.darker(125);
    colours.flagTile = QColor(0xEE, 0xEE, 0xEE);
    colours.sheet = theme.dark ? QColor(0x1A, 0x1A, 0x1A) : theme.card;
    colours.dim = QColor(0, 0, 0, 77);
    return colours;
}
