#pragma once
// Six boxes for a six-digit PIN, digits hidden as "•". Digits are typed (or pasted) with the keyboard,
// Backspace removes the last one; reaching the sixth digit emits completed(). Box width follows the window:
// (window width − 96) / 6, between 28 and 46.

#include <QWidget>

class DigitBoxes : public QWidget {
    Q_OBJECT
public:
    static constexpr int length = 6;

    explicit DigitBoxes(QWidget* parent = nullptr);

    QString text() const { return m_digits; }
    void setText(const QString& digits);
    void clear() { setText(QString()); }
    int boxWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void textChanged(const QString& digits);
    void completed(const QString& digits);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_digits;
};
