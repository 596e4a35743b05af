#pragma once
// A looping animation (a spinner's turn) that runs only while someone can see it: its widget is shown, the
// window is not minimised, and no page or dialog of the navigator covers it. Animations switched off, or not
// wanted (a button that is not busy), keep it still. Anything that only refreshes a display can follow
// isRunning() / runningChanged() the same way.

#include <QObject>
#include <QPointer>

#include <chrono>

class Navigator;
class QVariantAnimation;
class QWidget;

class VisibleLoop : public QObject {
    Q_OBJECT
public:
    /// One turn of `period`, from 0 to 360, over and over; `owner` also owns this.
    VisibleLoop(QWidget* owner, std::chrono::milliseconds period);

    /// Whether the owner wants it turning at all (a spinner that is always on wants it from the start).
    void setWanted(bool wanted);
    bool isRunning() const;
    /// Where in the turn it is, 0 to 359.
    int angle() const { return m_angle; }

signals:
    void angleChanged(int angle);
    void runningChanged(bool running);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reconsider();
    void followPlacement();
    bool isSeen() const;

    QWidget* m_owner;
    QVariantAnimation* m_turn;
    bool m_wanted = true;
    int m_angle = 0;
    QPointer<QWidget> m_window;
    QPointer<Navigator> m_navigator;
};
