/*
 * Builds a labelled line edit with an error line under it. For the password kind, it also builds
 * an eye button beside the edit that toggles masking. setHidden keeps the echo mode, the eye's
 * tooltip and accessible name, and its icon in step. applyTheme redraws that icon in the current
 * secondary text colour. setError shows the message and sets an "invalid" property on the edit for
 * the style sheet.
 */
#include "view/widgets/form_field.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/widgets/page_parts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

FormField::FormField(const QString& label, const QString& hint, Kind kind, QWidget* parent)
    : QWidget(parent), m_label(PageParts::fieldLabel(label, this)), m_edit(new QLineEdit(this)),
      m_error(PageParts::fieldError(this)) {
    m_edit->setPlaceholderText(hint);
    // Read by its label: the hint alone goes when the user types.
    m_edit->setAccessibleName(label);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_label);
    if (kind == Kind::password) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(m_edit, 1);
        m_eye = new QToolButton(this);
        m_eye->setObjectName(QStringLiteral("eyeButton"));
        m_eye->setIconSize(QSize(20, 20));
        m_eye->setCursor(Qt::PointingHandCursor);
        m_eye->setFocusPolicy(Qt::StrongFocus);
        // Each click flips m_hidden, so repeated presses alternate between masked and plain text.
        connect(m_eye, &QToolButton::clicked, this, [this] { setHidden(!m_hidden); });
        row->addWidget(m_eye);
        layout->addLayout(row);
        // Starts masked; because m_eye already exists here, this call also sets the first tooltip
        // and icon.
        setHidden(true);
    } else {
        layout->addWidget(m_edit);
    }
    layout->addWidget(m_error);
}

QString FormField::text() const {
    return m_edit->text();
}

void FormField::setText(const QString& text) {
    m_edit->setText(text);
}

void FormField::setError(const QString& message) {
    PageParts::setFieldError(m_error, message);
    // A style sheet rule keyed on "invalid" is re-read only after unpolish and polish; setting the
    // property alone would keep the old look.
    m_edit->setProperty("invalid", !message.isEmpty());
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
}

QString FormField::error() const {
    return m_error->text();
}

bool FormField::isHidden() const {
    return m_hidden;
}

void FormField::setHidden(bool hidden) {
    m_hidden = hidden;
    m_edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (m_eye) {
        m_eye->setToolTip(hidden ? tr("Show password") : tr("Hide password"));
        m_eye->setAccessibleName(m_eye->toolTip());
    }
    applyTheme();
}

void FormField::applyTheme() {
    // Text fields have no eye, so this does nothing for them. While hidden, the icon shows "eye",
    // the action a press would take.
    if (m_eye)
        m_eye->setIcon(Icon::icon(m_hidden ? QStringLiteral("eye") : QStringLiteral("eye_off"),
                                  ThemeController::current().secondaryText));
}
