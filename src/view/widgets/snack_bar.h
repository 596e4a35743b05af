#pragma once
// Snack bar messages: a white card at the top of the window, at most 400 wide and 16 from the edges, with an icon,
// a bold title and a message. A new one replaces the one shown at once; each stays 3 s (on the Clock) and can be
// swiped away sideways. The three kinds differ only in their icon: information and success in the accent colour,
// error in red.

#include "core/clock.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QLabel;

class SnackBar : public QWidget {
    Q_OBJECT
public:
    enum class Kind { information, success, error };
    static constexpr Millis shownFor{3000};
    static constexpr int maxWidth = 400;
    static constexpr int edgeGap = 16;

    static void showSnakeBar(QWidget* context, const QString& title, const QString& message);
    static void showSuccessSnakeBar(QWidget* context, const QString& title, const QString& message);
    static void showErrorSnakeBar(QWidget* context, const QString& title, const QString& message);
    static SnackBar* show(QWidget* context, Kind kind, const QString& title, const QString& message);

    /// The snack bar on screen in `context`'s window, nullptr when none.
    static SnackBar* current(const QWidget* context);

    Kind kind() const { return m_kind; }
    QString title() const;
    QString message() const;
    /// Slides out (or goes at once when animations are off).
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* window, Kind kind, const QString& title, const QString& message);
    QPoint restingPlace() const;
    void place();
    void slideIn();
    void leaveTowards(QPoint target, bool overshoot);

    Kind m_kind;
    QLabel* m_title;
    QLabel* m_message;
    bool m_leaving = false;
    std::optional<QPoint> m_pressedAt;
    int m_dragOffset = 0;
};
