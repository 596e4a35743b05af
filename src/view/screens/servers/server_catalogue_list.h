#pragma once
// The list area that the servers page and the server select panel share: the controller's catalogue grouped and
// searched through a ServerListModel, a spinner while a refresh runs and "No servers found" when nothing is left.
// It follows the catalogue, the selection and the connection state, and acts on a pick: the server already
// connected to is left alone, any other is handed to the controller (which connects or switches at once).

#include "view/screens/servers/server_list_look.h"

#include <QCoroTask>
#include <QWidget>

class ConnectionController;
class QLabel;
class QStackedLayout;
class ServerListModel;
class ServerListView;
class Spinner;
struct Server;

class ServerCatalogueList : public QWidget {
    Q_OBJECT
public:
    ServerCatalogueList(ConnectionController& connection, ServerListLook look, QWidget* parent = nullptr);
    ~ServerCatalogueList() override;

    /// Fetches the catalogue again, showing the spinner until it ends; a failure keeps the list as it was.
    QCoro::Task<> refresh();
    /// Starts the download of every flag picture the catalogue needs that is not cached yet.
    void preCacheFlags();
    void setQuery(const QString& query);

    bool isLoading() const { return m_refreshing > 0; }
    /// The servers the search lets through.
    int totalServerCount() const;
    ServerListModel& model() const { return *m_model; }
    ServerListView& view() const { return *m_view; }
    /// What a click on a server does.
    void choose(const Server& server);
    /// Down or Enter in `search` move the focus into the list (onto the selected server, or the first row).
    void takeKeysFrom(QWidget* search);

signals:
    /// After a pick was handled.
    void picked();
    void countChanged(int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrent();

    ConnectionController& m_connection;
    ServerListModel* m_model;
    ServerListView* m_view;
    Spinner* m_spinner;
    QLabel* m_empty;
    QStackedLayout* m_stack;
    int m_refreshing = 0;
};
