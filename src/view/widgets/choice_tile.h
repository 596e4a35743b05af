#pragma once
// A tappable row: an icon, a title with an optional smaller line under it, and a mark at the end. It is a button,
// so Tab reaches it and Space or Enter taps it. A selected tile is tinted and bordered in the accent colour.

#include <QPushButton>

class QLabel;
struct Theme;

class ChoiceTile : public QPushButton {
    Q_OBJECT
public:
    ChoiceTile(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    /// The picture on the left (a flag, an icon); owned by the tile.
    void setLeading(QWidget* widget);
    /// The mark at the end: an icon in a colour, or a short text in a pill.
    void setMarkIcon(const QPixmap& pixmap);
    void setMarkText(const QString& text);
    QString markText() const;
    QLabel* iconLabel() const { return m_icon; }

    QSize sizeHint() const override;

private:
    bool m_selected = false;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_mark;
};
