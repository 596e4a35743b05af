#pragma once
// A page that shows the shared elements together (logos, text styles, buttons, a card with an input field and the
// whole icon set) so that one picture per theme shows how they look.

class QWidget;

QWidget* makeGalleryPage(bool dark);
