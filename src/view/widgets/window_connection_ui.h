#pragma once
// The connection side's questions and messages, answered by the main window: the consent dialog over it and
// snack bars on it. A message that comes while the window is hidden (in the tray) waits and is shown when the
// window comes back, so that a connect that failed meanwhile is not missed.

#include "controller/connection/connection_ui.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class WindowConnectionUi : public QObject, public ConnectionUi {
public:
    explicit WindowConnectionUi(QWidget* window);
    QCoro::Task<bool> ensureConsent() override;
    void showSnackBar(const QString& title, const QString& message, Millis duration) override;
    void dropWaitingMessage() override { m_waiting.reset(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Message {
        QString title;
        QString text;
    };

    QPointer<QWidget> m_window;
    HeadlessConnectionUi m_headless;
    /// The latest message that came while the window was hidden.
    std::optional<Message> m_waiting;
};
