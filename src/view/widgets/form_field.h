#pragma once
// A labelled text field with its rule message under it. A password field hides what is typed until its eye
// button is pressed, and each press flips it back.

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

class FormField : public QWidget {
    Q_OBJECT
public:
    enum class Kind { text, password };

    FormField(const QString& label, const QString& hint, Kind kind, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);
    /// Shows `message` under the field; the empty text hides the line.
    void setError(const QString& message);
    QString error() const;
    bool isHidden() const;
    /// Re-applies the icon colours of the current look.
    void applyTheme();

private:
    void setHidden(bool hidden);

    QLabel* m_label;
    QLineEdit* m_edit;
    QToolButton* m_eye = nullptr;
    QLabel* m_error;
    bool m_hidden = false;
};
