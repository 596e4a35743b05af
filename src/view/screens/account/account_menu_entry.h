#pragma once
// One entry of the account page's menu card: an icon, a title and a chevron, red for the entries that end the
// session. The whole row is the button; it shows a focus ring when reached by keyboard.

#include <QAbstractButton>

class AccountMenuEntry : public QAbstractButton {
    Q_OBJECT
public:
    AccountMenuEntry(const QString& icon, const QString& title, bool danger, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_icon;
    bool m_danger;
    bool m_hovered = false;
};
