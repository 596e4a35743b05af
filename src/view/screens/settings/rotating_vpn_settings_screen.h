#pragma once
// Picks how often a rotating connection moves on: 5, 10 or 15 minutes. A tap stores the choice at once; the
// rotation timer reads it the next time it starts.

#include "controller/rotation_interval.h"
#include "view/widgets/page_frame.h"

#include <QList>

class ChoiceTile;
class NoticeBox;

class RotatingVpnSettingsScreen : public PageFrame {
    Q_OBJECT
public:
    explicit RotatingVpnSettingsScreen(RotationInterval interval, QWidget* parent = nullptr);

    static QString subtitleFor(int minutes);

protected:
    void applyTheme(const Theme& theme) override;

private:
    void _select(int minutes);
    void showSelection();

    RotationInterval m_interval;
    QList<ChoiceTile*> m_tiles;
    NoticeBox* m_howItWorks = nullptr;
};
