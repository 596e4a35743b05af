#pragma once
// The list of a ServerListModel, painted by ServerListDelegate: a click or Enter on a location header opens or
// closes its group, on a server tile chooses that server. Arrow keys move through the rows; the current row stays
// on its header or server when the model lays its rows anew (an opened group's fade ends with such a reset). It
// repaints when a flag picture arrives.

#include "view/screens/servers/server_list_look.h"

#include <QListView>
#include <QVariant>

class ServerListModel;
class ServerListDelegate;
struct Server;

class ServerListView : public QListView {
    Q_OBJECT
public:
    ServerListView(ServerListModel& model, ServerListLook look, QWidget* parent = nullptr);

    ServerListModel& listModel() const { return m_model; }
    /// Acts on a row as a click would.
    void activateRow(int row);

signals:
    void serverChosen(const Server& server);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void rememberCurrent();
    void restoreCurrent();

    ServerListModel& m_model;
    ServerListDelegate* m_delegate;
    QVariant m_currentKind;
    QVariant m_currentKey; // the server's id, or the header's group key
};
