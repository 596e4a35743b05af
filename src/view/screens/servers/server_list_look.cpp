/*
 * Builds the two looks of the server lists and turns a look plus the current theme into the
 * colours for one paint. The page look keeps every default, while the panel look shrinks the flags
 * and the check and squares an open header's lower corners.
 */
#include "view/screens/servers/server_list_look.h"

#include "view/theme/theme.h"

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
    const bool panel = variant == Variant::Panel;
    ServerListColours colours;
    colours.card = panel ? theme.panelTile : theme.card;
    colours.memberBox = panel ? theme.panelMemberBox : theme.memberBox;
    colours.emojiTile = theme.emojiTile;
    colours.text = theme.text;
    colours.muted = theme.secondaryText;
    colours.accent = theme.accent;
    colours.divider = theme.text;
    // The divider is the text colour at 8% opacity, so it follows both light and dark themes.
    colours.divider.setAlphaF(0.08f);
    colours.focus = theme.focusRing;
    return colours;
}
