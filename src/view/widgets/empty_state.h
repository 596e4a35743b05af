#pragma once
// What a list page shows instead of its list: a large grey icon over a line of grey text while there is nothing
// to list, and a turning spinner while the list loads. Both sit `top` pixels from the top of the page's body.

#include <QWidget>

class QLabel;
struct Theme;

class EmptyState : public QWidget {
    Q_OBJECT
public:
    /// `textName` is the object name of the text's label.
    EmptyState(const QString& icon, const QString& text, const QString& textName, int top, QWidget* parent = nullptr);
    /// The icon is drawn in the look's colours; the page's theme hook calls this.
    void applyTheme(const Theme& theme);

private:
    QString m_icon;
    QLabel* m_picture;
};

/// An accent spinner named `spinnerName`, centred `top` pixels from the top.
QWidget* makeLoadingPanel(const QString& spinnerName, int top, QWidget* parent);
