#pragma once
// The connection side's questions and messages, answered by the main window: the consent dialog over it and
// snack bars on it.

#include "controller/connection/connection_ui.h"

#include <QPointer>
#include <QWidget>

class WindowConnectionUi : public ConnectionUi {
public:
    explicit WindowConnectionUi(QWidget* window) : m_window(window) {}
    QCoro::Task<bool> ensureConsent() override;
    void showSnackBar(const QString& title, const QString& message, Millis duration) override;

private:
    QPointer<QWidget> m_window;
    HeadlessConnectionUi m_headless;
};
