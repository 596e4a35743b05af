/*
 * Derives the home page's colours from the theme on every call; nothing is cached, so a switch of
 * theme shows on the next paint.
 */
#include "view/screens/home/home_look.h"

#include "view/theme/theme.h"

HomeColours HomeColours::of(const Theme& theme) {
    HomeColours colours;
    colours.idleCircle = theme.idleControl;
    colours.idleIcon = theme.secondaryText;
    colours.blocked = theme.blocked;
    colours.cardFrom = theme.accent;
    // darker(125) divides the accent's brightness by 1.25, giving the gradient's deeper end.
    colours.cardTo = theme.accent.darker(125);
    colours.flagTile = theme.emojiTileOnAccent;
    colours.sheet = theme.sheet;
    colours.dim = theme.scrim;
    // The dim layer is the theme's scrim at 30 % opacity, whatever alpha the scrim had.
    colours.dim.setAlphaF(0.3f);
    return colours;
}
