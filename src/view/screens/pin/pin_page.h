#pragma once
// The frame the PIN pages share: a round icon badge (88 across, 120 in a window at least 700 high), a title, a
// line of text, the PIN field, the page's own elements under it, and the footer "Your privacy, protected". The
// sixth digit calls pinCompleted(); a page that changes step calls resetField() to start with empty boxes.

#include "view/widgets/page_frame.h"

class PinField;
class QLabel;
class QVBoxLayout;

class IconBadge : public QWidget {
    Q_OBJECT
public:
    explicit IconBadge(const QString& icon, QWidget* parent = nullptr);
    void setIcon(const QString& icon);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
};

class PinPage : public PageFrame {
    Q_OBJECT
public:
    PinPage(const Options& options, const QString& icon, QWidget* parent = nullptr);

    PinField* field() const { return m_field; }
    void setTexts(const QString& title, const QString& text);
    /// The column under the field, for the page's own elements.
    QVBoxLayout* extras() const { return m_extras; }
    /// Empty boxes and the focus back in the field.
    void resetField();

protected:
    virtual void pinCompleted(const QString& pin) = 0;

private:
    IconBadge* m_badge;
    QLabel* m_title;
    QLabel* m_text;
    PinField* m_field;
    QVBoxLayout* m_extras;
};
