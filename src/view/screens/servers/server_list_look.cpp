#include "view/screens/servers/server_list_look.h"

#include "controller/theme_controller_theme.h"

ServerListLook ServerListLook::page() {
    return {};
}

ServerListLook ServerListLook::panel() {
    ServerListLook look;
    look.variant = Variant::Panel;
    look.headerFlag = 30;
    look.tileFlag = 30;
    look.nestedFlag = 24;
    look.checkSize = 18;
    look.openHeaderRoundedBelow = false;
    return look;
}

ServerListColours ServerListLook::colours(const Theme& theme) const {
    ServerListColours colours;
    const bool panel = variant == Variant::Panel;
    if (theme.dark) {
        colours.card = panel ? QColor(0x22, 0x22, 0x22) : theme.card;
        colours.memberBox = panel ? theme.card : QColor(0x18, 0x18, 0x18);
        colours.emojiTile = QColor(0x2C, 0x2C, 0x2C);
    } else {
        colours.card = panel ? QColor(0xFA, 0xFA, 0xFA) : theme.card;
        colours.memberBox = panel ? theme.card : QColor(0xFA, 0xFA, 0xFA);
        colours.emojiTile = QColor(0xEE, 0xEE, 0xEE);
    }
    colours.text = theme.text;
    colours.muted = theme.secondaryText;
    colours.accent = theme.accent;
    colours.divider = theme.text;
    colours.divider.setAlphaF(0.08f);
    colours.focus = theme.accent;
    return colours;
}
