#pragma once
// One entry of a settings card: an icon, the title with a subtitle under it, and at the end a switch (switch
// entries), a chevron (link entries, the whole row is then a button) or nothing (information only). Painted from
// the theme: no box of its own (the card behind it is), a light tint under the mouse, a focus ring.

#include <QAbstractButton>

class QLabel;
class ToggleSwitch;
struct Theme;

class SettingsRow : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { toggle, link, information };

    SettingsRow(Kind kind, QString iconName, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    /// Only for Kind::toggle.
    ToggleSwitch* toggle() const { return m_toggle; }
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;
    void applyTheme(const Theme& theme);
    /// A thin line above the row, between it and the row before.
    void setDividerAbove(bool divider);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    QString m_iconName;
    QLabel* m_icon;
    QLabel* m_subtitle;
    QLabel* m_chevron = nullptr;
    ToggleSwitch* m_toggle = nullptr;
    bool m_divider = false;
};
