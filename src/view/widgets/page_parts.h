#pragma once
// The small pieces most pages are made of, styled through the theme's roles so they follow a switch of look by
// themselves: a heading, a line of secondary text, a field's label and its error line, a link and the filled
// main button.

#include <QString>

#include <functional>

class FilledButton;
class QLabel;
class QToolButton;
class QWidget;

namespace PageParts {
/// A bold title, centred and wrapped.
/// Marked with `headingProperty`, so that the page is named by it for screen readers.
QLabel* heading(const QString& text, QWidget* parent, int pixelSize = 26);
inline constexpr const char* headingProperty = "pageHeading";
/// Secondary text under a title, centred and wrapped.
QLabel* subtitle(const QString& text, QWidget* parent);
/// The label above a field.
QLabel* fieldLabel(const QString& text, QWidget* parent);
/// The rule message under a field, in the error colour; hidden while empty.
QLabel* fieldError(QWidget* parent);
/// Shows `message` under a field, or hides the line for the empty text.
void setFieldError(QLabel* line, const QString& message);
/// A text link in the accent colour that takes the keyboard focus.
QToolButton* link(const QString& text, QWidget* parent);
/// Puts the wordmark of the current look (dark or light) `height` high into `label`; pages call it from their
/// theme hook.
void showLogo(QLabel* label, int height);
/// The bold label over a card of rows (settings and the pages they open).
QLabel* sectionLabel(const QString& text, QWidget* parent);
/// A rounded panel in the theme's card colour; the caller gives it a layout.
QWidget* card(QWidget* parent);
/// The page's filled main button in the accent colour.
FilledButton* mainButton(const QString& text, std::function<void()> action, QWidget* parent);
} // namespace PageParts
