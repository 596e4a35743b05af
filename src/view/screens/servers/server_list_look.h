#pragma once
// What differs between the servers page's list and the server select panel's: flag sizes, the pill's word, the
// check's size, the tile and box colours and the header's corners. Colours are read from the theme each paint.

#include <QColor>
#include <QString>

struct Theme;

struct ServerListColours {
    QColor card;      // unselected header and top-level tile
    QColor memberBox; // behind nested tiles
    QColor emojiTile;
    QColor text;
    QColor muted;
    QColor accent;
    QColor divider;
    QColor focus;
};

struct ServerListLook {
    enum class Variant { Page, Panel };
    Variant variant = Variant::Page;
    int headerFlag = 32;
    int tileFlag = 32;
    int nestedFlag = 26;
    int checkSize = 20;
    /// The header of an open group keeps rounded bottom corners (page) or only its top ones (panel).
    bool openHeaderRoundedBelow = true;

    static ServerListLook page();
    static ServerListLook panel();
    ServerListColours colours(const Theme& theme) const;
};
