/*
 * Builds one page in the light or dark theme with the shared elements side by side: the logos,
 * each text weight, a card holding a labelled input field and three filled buttons (one busy), and
 * every icon in a grid. The small helpers create labels without a parent; the layouts they are
 * added to reparent them under the page. The column is wrapped in a ScrollablePageBody, and the
 * caller owns the returned page.
 */
#include "gallery_page.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/filled_button.h"
#include "view/widgets/scrollable_page_body.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The "kind" property is only set for a non-empty kind, so plain labels carry no such property at
// all.
QLabel* text(const QString& content, const QFont& font, const QString& kind = QString()) {
    auto* label = new QLabel(content);
    label->setFont(font);
    if (!kind.isEmpty())
        label->setProperty("kind", kind);
    return label;
}

QLabel* picture(const QPixmap& pixmap) {
    auto* label = new QLabel;
    label->setPixmap(pixmap);
    return label;
}

// Lays the icons out eight per row, with the index giving the cell: icon 10 lands in row 1, column
// 2. Icons at even indexes are drawn in the accent colour and odd ones in the text colour, so both
// colours show up.
QWidget* iconGrid(const Theme& theme) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(10);
    const QStringList names = Icon::names();
    constexpr int columns = 8;
    for (int i = 0; i < names.size(); ++i) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(picture(Icon::pixmap(names[i], 24, i % 2 ? theme.text : theme.accent, 2.0)), 0,
                        Qt::AlignHCenter);
        cell->addWidget(text(names[i], TextStyles::outfitRegular(10), QStringLiteral("secondary")), 0,
                        Qt::AlignHCenter);
        layout->addLayout(cell, i / columns, i % columns);
    }
    return grid;
}

} // namespace

// The dark flag picks both the theme's colours and the logo variant.
QWidget* makeGalleryPage(bool dark) {
    const Theme& theme = dark ? ThemeController::darkTheme() : ThemeController::lightTheme();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("galleryPage"));
    page->setProperty("kind", QStringLiteral("page"));
    // Needed for a plain QWidget to paint the background that the style gives it.
    page->setAttribute(Qt::WA_StyledBackground);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    auto* logos = new QHBoxLayout;
    logos->addWidget(
        picture(Icon::logo(dark ? QStringLiteral("korvanedark") : QStringLiteral("korvanelight"), 40, 2.0)));
    logos->addStretch(1);
    logos->addWidget(picture(Icon::logo(QStringLiteral("korvanelogo"), 40, 2.0)));
    layout->addLayout(logos);
    layout->addWidget(text(QStringLiteral("Bold 700 — Secure VPN for Desktop"), TextStyles::outfitBold(22)));
    layout->addWidget(text(QStringLiteral("Medium 500 — Choose a server"), TextStyles::outfitMedium(18)));
    layout->addWidget(text(QStringLiteral("Regular 400 — Your connection is private."), TextStyles::outfitRegular(16)));
    layout->addWidget(
        text(QStringLiteral("Secondary text in mid grey"), TextStyles::outfitRegular(14), QStringLiteral("secondary")));

    auto* card = new QFrame;
    card->setProperty("kind", QStringLiteral("card"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(text(QStringLiteral("Email"), TextStyles::outfitMedium(14)));
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("you@example.com"));
    cardLayout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    auto* connect = new FilledButton(QStringLiteral("Connect"), theme.accent, {});
    // Same colour as the Connect button, but busy with a white spinner, so the busy look can be
    // seen next to the idle one.
    auto* busy = new FilledButton(QStringLiteral("Connecting"), theme.accent, {});
    busy->setSpinnerColor(Qt::white);
    busy->setBusy(true);
    auto* danger = new FilledButton(QStringLiteral("Delete account"), theme.error, {});
    buttons->addWidget(connect);
    buttons->addWidget(busy);
    buttons->addWidget(danger);
    cardLayout->addLayout(buttons);
    layout->addWidget(card);
    layout->addWidget(iconGrid(theme));

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // The column goes inside a scrollable body with width 620 and 24 pixel margins; the page
    // itself has no margins of its own.
    pageLayout->addWidget(new ScrollablePageBody(column, 620, QMargins(24, 24, 24, 24)));
    return page;
}
