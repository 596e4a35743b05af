#pragma once
// The filled button of the client: a rounded box (radius 10) in the background colour with the label (and the
// button's icon, when it has one, before it) centred and `verticalPadding` above and below. Faded while disabled. While
// busy it shows a small spinner instead of the label and ignores clicks, from the mouse and from the keyboard alike.

#include <QAbstractButton>

#include <functional>

class VisibleLoop;

class FilledButton : public QAbstractButton {
    Q_OBJECT
public:
    FilledButton(const QString& label, const QColor& background, std::function<void()> action,
                 QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setBackground(const QColor& colour);
    /// Black when not set.
    void setSpinnerColor(const QColor& colour);
    void setLabelFont(const QFont& font);
    void setLabelColor(const QColor& colour);
    /// 12 when not set.
    void setVerticalPadding(int padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QColor m_background;
    QColor m_spinnerColor{Qt::black};
    QColor m_labelColor{Qt::white};
    int m_verticalPadding = 12;
    bool m_busy = false;
    std::function<void()> m_action;
    VisibleLoop* m_spin;
};
