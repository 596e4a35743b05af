#pragma once
// The warning the PIN pages show before a PIN is confirmed: a tinted box with a title and a text, and under it
// the acknowledgement the user must tick.

#include <QString>

class AcknowledgeCheck;
class QWidget;

namespace WarningBox {
/// The box; `acknowledge` receives the check box made under it.
QWidget* make(const QString& title, const QString& text, const QString& checkboxText, AcknowledgeCheck** acknowledge,
              QWidget* parent);
} // namespace WarningBox
