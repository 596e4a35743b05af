#pragma once
// The chain as the traffic takes it: "You", a connector, each shown hop's flag labelled "Hop 1" to "Hop 3", a
// connector, "Internet". Painted in one widget; it lives in a horizontal scroll area and is centred there.

#include "model/server.h"
#include "view/widgets/flag_painter.h"

#include <QWidget>

#include <vector>

class FlagCache;

class HopChainPreview : public QWidget {
    Q_OBJECT
public:
    explicit HopChainPreview(FlagCache* flags, QWidget* parent = nullptr);
    void setHops(std::vector<Server> hops);
    /// The labels under the nodes, left to right.
    QStringList labels() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FlagCache* m_flags;
    FlagPainter m_flagPainter;
    std::vector<Server> m_hops;
};
