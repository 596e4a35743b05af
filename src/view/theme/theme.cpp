/*
 * Fills in the two looks and turns a look into a palette and a style sheet. makeLight and makeDark
 * set only the roles that differ between looks; accent, error, secondaryText, badge and the other
 * initialised roles keep their struct defaults. palette maps roles onto QPalette colour roles.
 * styleSheet substitutes roles and radii into one rule set and appends extraRules, whose named
 * placeholders are replaced by colours.
 */
#include "view/theme/theme.h"

#include <QList>

namespace {
// HexRgb gives #RRGGBB and drops alpha, so a translucent role would turn opaque here; that is why
// styleSheet treats the edge and extraRules treats hover on their own.
QString hex(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}
} // namespace

Theme Theme::makeLight() {
    Theme theme;
    theme.dark = false;
    theme.pageBackground = Qt::white;
    theme.surface = Qt::white;
    theme.onSurface = Qt::black;
    theme.background = Qt::white;
    theme.onBackground = Qt::black;
    theme.card = Qt::white;
    theme.dialog = Qt::white;
    theme.inputFill = QColor(0xF5, 0xF5, 0xF5);
    theme.inputBorder = QColor(0xE0, 0xE0, 0xE0);
    theme.text = Qt::black;
    theme.mainBackground = QColor(0xF5, 0xF5, 0xF5);
    theme.sidebar = Qt::white;
    theme.quietText = QColor(0x42, 0x42, 0x42);
    theme.edge = QColor(0xEE, 0xEE, 0xEE);
    theme.focusRing = QColor(0x1F, 0x8F, 0x88);
    theme.dangerFill = QColor(0xFD, 0xEC, 0xE8);
    // error is already set by its member initializer, so the warning border takes the error colour
    // both looks share.
    theme.dangerBorder = theme.error;
    theme.emojiTile = QColor(0xEE, 0xEE, 0xEE);
    theme.panelTile = QColor(0xFA, 0xFA, 0xFA);
    theme.memberBox = QColor(0xFA, 0xFA, 0xFA);
    theme.panelMemberBox = Qt::white;
    theme.sheet = Qt::white;
    return theme;
}

Theme Theme::makeDark() {
    Theme theme;
    theme.dark = true;
    theme.pageBackground = QColor(0x12, 0x12, 0x12);
    theme.surface = QColor(0x1E, 0x1E, 0x1E);
    theme.onSurface = Qt::white;
    theme.background = QColor(0x12, 0x12, 0x12);
    theme.onBackground = Qt::white;
    theme.card = QColor(0x1E, 0x1E, 0x1E);
    theme.dialog = QColor(0x1E, 0x1E, 0x1E);
    theme.inputFill = QColor(0x2C, 0x2C, 0x2C);
    theme.inputBorder = QColor(0x40, 0x40, 0x40);
    theme.text = Qt::white;
    theme.mainBackground = QColor(0x12, 0x12, 0x12);
    theme.sidebar = QColor(0x1E, 0x1E, 0x1E);
    theme.quietText = QColor(0xE0, 0xE0, 0xE0);
    // A fully transparent edge makes styleSheet write "transparent" instead of a hex colour, so
    // dark cards and dialogs get no hairline.
    theme.edge = Qt::transparent;
    theme.focusRing = QColor(0x7F, 0xE3, 0xDD);
    theme.dangerFill = QColor(0x3A, 0x1F, 0x1A);
    theme.dangerBorder = theme.error;
    theme.emojiTile = QColor(0x2C, 0x2C, 0x2C);
    theme.panelTile = QColor(0x22, 0x22, 0x22);
    theme.memberBox = QColor(0x18, 0x18, 0x18);
    theme.panelMemberBox = QColor(0x1E, 0x1E, 0x1E);
    theme.sheet = QColor(0x1A, 0x1A, 0x1A);
    return theme;
}

// setColor without a group sets every colour group alike; only the disabled group's text roles are
// then set apart, to secondaryText.
QPalette Theme::palette() const {
    QPalette palette;
    palette.setColor(QPalette::Window, pageBackground);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, inputFill);
    palette.setColor(QPalette::AlternateBase, surface);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, secondaryText);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, onError);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, onAccent);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::LinkVisited, accent);
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, onSurface);
    palette.setColor(QPalette::Disabled, QPalette::Text, secondaryText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, secondaryText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, secondaryText);
    return palette;
}

// The role colours are read on each call, so the rules follow whichever look this Theme holds.
QString Theme::extraRules() const {
    // Named placeholders keep the rules readable; each is replaced by its role's colour.
    QString rules = QStringLiteral(
        "QWidget[kind=\"main\"] { background-color: {main}; }"
        "QLabel[kind=\"onSplash\"] { color: {onSplash}; }"
        "QLabel[kind=\"accent\"] { color: {accent}; }"
        "QLabel[kind=\"danger\"] { color: {error}; }"
        "QLabel[kind=\"fieldError\"] { color: {error}; }"
        "QWidget[kind=\"dangerBox\"] { background-color: {dangerFill}; border: 1px solid {dangerBorder};"
        " border-radius: 12px; }"
        "QWidget[kind=\"dangerBox\"] QLabel { border: none; }"
        "QLineEdit[invalid=\"true\"] { border: 1px solid {error}; }"
        "QToolButton { color: {text}; border: 2px solid transparent; border-radius: 8px; padding: 2px; }"
        "QToolButton:hover { background-color: {hover}; }"
        "QToolButton:focus { border: 2px solid {focus}; }"
        "QToolButton[kind=\"link\"] { color: {accent}; font-weight: 500; }"
        "QToolButton[kind=\"link\"]:disabled { color: {muted}; }"
        "QCheckBox, QRadioButton { color: {text}; border: 2px solid transparent; border-radius: 6px; padding: 2px; }"
        "QCheckBox:focus, QRadioButton:focus { border: 2px solid {focus}; }");
    // hex() would lose this colour's translucency, so it is substituted below as rgba() with its
    // alpha on the 0–255 scale.
    QColor hover = accent;
    hover.setAlphaF(0.12);
    // Each placeholder is replaced everywhere it occurs; {hover} is absent from this list because
    // it needs the rgba form handled after the loop.
    const QList<std::pair<const char*, QColor>> roles{
        {"{main}", mainBackground}, {"{onSplash}", onSplash},     {"{accent}", accent},
        {"{error}", error},         {"{dangerFill}", dangerFill}, {"{dangerBorder}", dangerBorder},
        {"{text}", text},           {"{focus}", focusRing},       {"{muted}", secondaryText}};
    // The order of replacement does not matter: no substituted hex colour contains a brace, so one
    // pass cannot create another placeholder.
    for (const auto& [name, colour] : roles)
        rules.replace(QLatin1String(name), hex(colour));
    rules.replace(QLatin1String("{hover}"), QStringLiteral("rgba(%1, %2, %3, %4)")
                                                .arg(hover.red())
                                                .arg(hover.green())
                                                .arg(hover.blue())
                                                .arg(hover.alpha()));
    return rules;
}

// extraRules is appended after these rules, so where two are equally specific, such as
// QLineEdit:focus and QLineEdit[invalid="true"], the later extra rule's border wins.
QString Theme::styleSheet() const {
    // Elevation has no direct counterpart in a style sheet; cards and dialogs get a hairline edge in the light
    // look instead, where white on white would otherwise vanish.
    const QString edgeColour = edge.alpha() == 0 ? QStringLiteral("transparent") : hex(edge);
    // Each arg call fills the lowest-numbered markers left: pageBackground and card take %1 and
    // %2, cardRadius %3 (e.g. "border-radius: 12px"), dialog %4, dialogRadius %5, text, inputFill
    // and inputBorder %6 to %8, inputRadius %9, then edge, secondaryText and accent %10 to %12.
    return QStringLiteral(
               "QWidget[kind=\"page\"] { background-color: %1; }"
               "QWidget[kind=\"card\"] { background-color: %2; border: 1px solid %10; border-radius: %3px; }"
               "QWidget[kind=\"dialog\"] { background-color: %4; border: 1px solid %10; border-radius: %5px; }"
               "QLabel { color: %6; background: transparent; }"
               "QLabel[kind=\"secondary\"] { color: %11; }"
               "QLineEdit, QPlainTextEdit, QTextEdit { background-color: %7; color: %6; border: 1px solid %8;"
               " border-radius: %9px; padding: 10px 12px; selection-background-color: %12; }"
               "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid %12; padding: 9px 11px; }"
               "QScrollArea { background: transparent; border: none; }"
               "QScrollArea > QWidget > QWidget { background: transparent; }"
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
               "QScrollBar::handle:vertical { background: %11; border-radius: 2px; min-height: 24px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
               .arg(hex(pageBackground), hex(card))
               .arg(cardRadius)
               .arg(hex(dialog))
               .arg(dialogRadius)
               .arg(hex(text), hex(inputFill), hex(inputBorder))
               .arg(inputRadius)
               .arg(edgeColour, hex(secondaryText), hex(accent)) +
           extraRules();
}
