#pragma once
// The home page's server card: an accent gradient strip with the selected server's flag, its location (or
// "Select a Server" when none is selected) and, under it, its name when it has one; a pill reading "Active"
// while the connection is up and "Inactive" otherwise, and a chevron. A click opens the server select panel.

#include "model/server.h"
#include "view/screens/home/home_button.h"
#include "view/widgets/flag_painter.h"

#include <optional>

class ServerCard : public HomeButton {
    Q_OBJECT
public:
    static constexpr int height = 76;

    explicit ServerCard(QWidget* parent = nullptr);

    void setServer(std::optional<Server> server);
    void setUp(bool up);
    QString title() const;
    QString subtitle() const;
    QString pill() const;

    QSize sizeHint() const override { return {560, height}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Server> m_server;
    bool m_up = false;
    FlagPainter m_flags;
};
