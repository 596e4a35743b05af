#pragma once
// A progress spinner: a turning arc, in the accent colour unless a subclass picks another role. It turns only
// while shown and while animations are on.

#include <QWidget>

class QVariantAnimation;
struct Theme;

class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int side, QWidget* parent = nullptr);

    bool isTurning() const;

protected:
    /// The arc's colour, read at every paint.
    virtual QColor colour(const Theme& theme) const;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_angle = 90;
    QVariantAnimation* m_turn;
};
