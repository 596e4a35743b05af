#pragma once
// The sheet that slides up over the home page from its server card: the catalogue grouped by location and
// searchable, in the panel's compact look. Each opening is a new panel, so the search and the open groups start
// empty. A loaded catalogue shows at once; an empty one is fetched. A pick, the close button or Escape slide the
// panel away and then call the close callback.

#include "view/screens/servers/server_search_field.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class ConnectionController;
class QLabel;
class QToolButton;
class QVariantAnimation;
class ServerCatalogueList;
struct Theme;

class DesktopServerSelectPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideMs = 300;
    static constexpr int cornerRadius = 20;

    DesktopServerSelectPanel(ConnectionController& connection, std::function<void()> onClose,
                             QWidget* parent = nullptr);

    /// Where the panel rests once slid in; the home page sets it on opening and on every resize.
    void placeAt(const QRect& rest);
    /// Slides out (at once while animations are off), then calls the close callback. Only the first call acts.
    QCoro::Task<> closePanel();

    /// Icons and the sheet follow a switch of look while the panel is open.
    void applyTheme(const Theme& theme);

    ServerCatalogueList& list() const { return *m_list; }
    QLineEdit& search() const { return *m_search; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applySlide();

    ConnectionController& m_connection;
    std::function<void()> m_onClose;
    ServerSearchField* m_search;
    QLabel* m_icon;
    QToolButton* m_refresh;
    QToolButton* m_close;
    ServerCatalogueList* m_list;
    QVariantAnimation* m_slide;
    QRect m_rest;
    bool m_opened = false;
    bool m_closing = false;
};
