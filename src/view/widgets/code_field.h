#pragma once
// The six-digit code entry: one line edit that takes digits only, at most six, drawn as six boxes with the digits
// visible. Typing, pasting and Backspace behave as in any text field. `completed` fires when the sixth digit
// arrives (also through a paste).

#include <QLineEdit>

class CodeField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int digits = 6;
    static constexpr int boxWidth = 46;
    static constexpr int boxHeight = 52;
    static constexpr int boxGap = 8;

    explicit CodeField(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void completed(const QString& code);

protected:
    void paintEvent(QPaintEvent* event) override;
};
