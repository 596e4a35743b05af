#pragma once
// The choice between changing the app PIN and the duress PIN. It first refreshes the user; without a PIN the
// page says so and closes.

#include "view/widgets/page_frame.h"

#include <QAbstractButton>
#include <QCoroTask>

class AccountController;
class PinController;
class QStackedWidget;

/// A card with an icon, a title, a line of text and an arrow; it opens a page.
class OptionCard : public QAbstractButton {
    Q_OBJECT
public:
    OptionCard(const QString& icon, const QString& title, const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QString m_text;
};

class ChangePinSelectionScreen : public PageFrame {
    Q_OBJECT
public:
    ChangePinSelectionScreen(AccountController& account, const PinController& pins, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> fetchPinStatus();

    AccountController& m_account;
    const PinController& m_pins;
    QStackedWidget* m_states;
    bool m_loading = true;
    bool m_started = false;
};
