#pragma once
// The home page's own colours, read from the theme when painting: the idle power button, the kill-switch red,
// the server card's gradient and the emoji tile on it.

#include <QColor>

struct Theme;

struct HomeColours {
    QColor idleCircle;
    QColor idleIcon;
    QColor blocked; // the kill-switch banner and status
    QColor cardFrom;
    QColor cardTo;
    QColor flagTile;
    QColor sheet; // the server select panel
    QColor dim;   // the layer under the panel

    static HomeColours of(const Theme& theme);
};
