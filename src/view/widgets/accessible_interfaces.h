#pragma once
// The client's own accessible interfaces, which screen readers (AT-SPI on Linux, UI Automation on Windows) read
// instead of Qt's defaults where those fall short:
// - a scroll area lists its viewport, its visible scroll bars and its corner widget, and a page's scroll bar comes
//   and goes while the page lays out. Qt's interface takes a child's index without checking it against that
//   list, so a reader that counted the children a moment earlier brought the client down at a page change. This
//   one answers only for children that exist.
// - a modal dialog is a dialog, not a frame.
// - a filled button is read by its label as written ("Agree & Continue", not "Agree  Continue").
// - the PIN field is one password edit: a reader says how many digits are in, never which.
// install() is called by the widgets that need these, before any of them is read.

namespace AccessibleInterfaces {
void install();
} // namespace AccessibleInterfaces
