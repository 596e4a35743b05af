#pragma once
// One look of the client: its colours, corner radii, the palette and the application style sheet built from
// them. Both looks share the accent and the error colour.

#include <QColor>
#include <QPalette>
#include <QString>

struct Theme {
    bool dark = false;
    QColor accent{0x38, 0xC6, 0xBE};
    QColor onAccent{Qt::white};
    QColor error{0xF9, 0x68, 0x48};
    QColor onError{Qt::white};
    QColor pageBackground;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor onBackground;
    QColor topBarBackground;
    QColor topBarForeground;
    QColor card;
    QColor dialog;
    QColor inputFill;
    QColor inputBorder;
    QColor text;
    QColor secondaryText{0x9E, 0x9E, 0x9E};
    int cardRadius = 12;
    int cardElevation = 2;
    int dialogRadius = 20;
    int dialogElevation = 10;
    int inputRadius = 8;

    static Theme makeLight();
    static Theme makeDark();

    QPalette palette() const;
    /// Rules for the elements every screen shares; widgets opt in through their "kind" property
    /// ("page", "card", "dialog", "topBar", "secondary") or by their type (inputs).
    QString styleSheet() const;
};
