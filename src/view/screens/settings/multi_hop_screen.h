#pragma once
// Chooses the servers of a multi-hop chain: up to three, in the order traffic passes them. Every tap stores the
// whole list at once; running the chain is the connection side's job. The list shows every catalogue server and
// fills in by itself when the catalogue arrives.

#include "controller/hop_selection.h"
#include "view/widgets/page_frame.h"

class ConnectionController;
class FlagCache;
class HopChainPreview;
class HopServerListModel;
class QLabel;
class QListView;
class QScrollArea;
class QStackedWidget;

class MultiHopScreen : public PageFrame {
    Q_OBJECT
public:
    MultiHopScreen(ConnectionController& connection, HopSelection selection, FlagCache* flags,
                   QWidget* parent = nullptr);

    const HopSelection& selection() const { return m_selection; }
    /// Taps the tile of catalogue row `row`.
    void _toggleServer(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showState();

    ConnectionController& m_connection;
    HopSelection m_selection;
    QLabel* m_counter = nullptr;
    QScrollArea* m_previewFrame = nullptr;
    HopChainPreview* m_preview = nullptr;
    QStackedWidget* m_listState = nullptr;
    QListView* m_list = nullptr;
    HopServerListModel* m_model = nullptr;
};
