#pragma once
// A tappable row: an icon, a title with an optional smaller line under it, and a mark at the end. It is a button,
// so Tab reaches it and Space taps it. Painted from the theme: a card with a thin border, or, when selected,
// tinted and bordered in the accent colour.

#include <QAbstractButton>

class QLabel;

class ChoiceTile : public QAbstractButton {
    Q_OBJECT
public:
    ChoiceTile(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QLabel* iconLabel() const { return m_icon; }
    QLabel* markLabel() const { return m_mark; }
    QString subtitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
    QLabel* m_icon;
    QLabel* m_subtitle;
    QLabel* m_mark;
};
