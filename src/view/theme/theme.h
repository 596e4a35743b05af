#pragma once
// One look of the client: its colours as named roles, corner radii, the palette and the application style sheet
// built from them. Both looks share the accent and the error colour. Views use these roles only: they read them
// when painting, or re-apply them from their page frame's theme hook, so a switch of look reaches every page.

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
    QColor card;
    QColor dialog;
    QColor inputFill;
    QColor inputBorder;
    QColor text;
    QColor secondaryText{0x9E, 0x9E, 0x9E};
    /// The main screen's page area and the sidebar beside it.
    QColor mainBackground;
    QColor sidebar;
    /// Labels of unselected sidebar entries and other quiet controls that must still read as enabled.
    QColor quietText;
    /// A hairline edge around cards and dialogs where white would meet white.
    QColor edge;
    /// The unread badge.
    QColor badge{0xE5, 0x39, 0x35};
    QColor onBadge{Qt::white};
    /// The splash's brand background and what stands on it.
    QColor splash{0x2F, 0xA8, 0xA0};
    QColor onSplash{Qt::white};
    /// Snack bars are white cards in both looks.
    QColor snackCard{Qt::white};
    QColor snackTitle{Qt::black};
    QColor snackMessage{0x61, 0x61, 0x61};
    /// The ring around the focused control.
    QColor focusRing;
    /// A warning box: its tinted fill and its border.
    QColor dangerFill;
    QColor dangerBorder;
    /// The soft shadow under floating cards.
    QColor shadow{0, 0, 0, 40};
    /// Dimmed window behind modal dialogs and overlays.
    QColor scrim{0, 0, 0, 128};
    /// The idle power button of the home page, and the red of the kill-switch hold (status and banner).
    QColor idleControl{0xE0, 0xE0, 0xE0};
    QColor blocked{0xD3, 0x2F, 0x2F};
    /// The square behind a flag emoji in the server lists, and on the accent server card.
    QColor emojiTile;
    QColor emojiTileOnAccent{0xEE, 0xEE, 0xEE};
    /// Server lists: the panel's cards, the box behind a location's servers on the page and in the panel, and
    /// the sliding panel itself.
    QColor panelTile;
    QColor memberBox;
    QColor panelMemberBox;
    QColor sheet;
    int cardRadius = 12;
    int cardElevation = 2;
    int dialogRadius = 20;
    int dialogElevation = 10;
    int inputRadius = 8;

    static Theme makeLight();
    static Theme makeDark();

    QPalette palette() const;
    /// Rules for the elements every screen shares; widgets opt in through their "kind" property
    /// ("page", "card", "dialog", "secondary", "main", "onSplash", "accent", "danger", "fieldError", "dangerBox",
    /// "link") or by their type (inputs, tool buttons, check boxes).
    QString styleSheet() const;

private:
    QString extraRules() const;
};
