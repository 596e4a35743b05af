#pragma once
// Six boxes for one digit each, typed from the keyboard (digits only; Backspace takes the last one back; a
// pasted text gives its digits). Typed digits show as "*" unless the field shows digits (a 2FA code). A box is
// (window width - 80) / 6 wide, clamped to 28..48, and 56 high (48 in a window under 700 high). Under the boxes
// six short bars show how many digits are in. The sixth digit reports the whole entry. A screen reader meets one
// password edit named "PIN" (pages give it their own name) whose value is a bullet per digit, never the digits.

#include <QWidget>

class PinField : public QWidget {
    Q_OBJECT
public:
    static constexpr int length = 6;

    explicit PinField(QWidget* parent = nullptr);

    QString text() const { return m_digits; }
    void clear();
    void setMasked(bool masked);
    bool isMasked() const { return m_masked; }
    /// What a screen reader may read of `digits`: a bullet each when masked.
    static QString accessibleText(const QString& digits, bool masked);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    /// The number of digits now in.
    void changed(int count);
    void completed(const QString& pin);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QSize boxSize() const;
    void append(const QString& text);
    void announce(const QString& before);

    QString m_digits;
    bool m_masked = true;
};
