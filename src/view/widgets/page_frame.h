#pragma once
// The one frame every full-window and main-window page is built in: the page background, an optional top bar
// (back button and title), the scrolling body with the content column centred, an optional footer line
// "Your privacy, protected", and the keyboard rules every page shares:
//  - Enter runs the page's main action (or clicks the focused button);
//  - Escape runs the back action, but only on a page with a back button that may be dismissed;
//  - the first field gets the focus when the page first shows, and again when it shows anew while the focus is
//    nowhere the user can see (the page above it has gone).
// applyTheme() is the page's theme hook: it runs when the page first shows and again whenever the look changes,
// so colours that a style sheet role cannot carry (icons, painted parts) are re-applied there.

#include <QMargins>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;
class ScrollablePageBody;
struct Theme;

class PageFrame : public QWidget {
    Q_OBJECT
public:
    enum class Background { page, main };

    struct Options {
        /// Shown in the top bar; the bar shows when there is a title or a back button.
        QString title;
        bool backButton = false;
        /// The footer line "Your privacy, protected" under the body.
        bool footer = false;
        /// False for pages a key must not get around (the PIN lock): Escape then does nothing.
        bool dismissible = true;
        int maxContentWidth = 480;
        QMargins insets{24, 24, 24, 24};
        Background background = Background::page;
        /// The content takes the body's whole height (a list, a web page) instead of being centred in it.
        bool fill = false;

        // Chained settings: PageFrame::Options().titled(tr("Change PIN")).withBackButton().withFooter()
        Options& titled(const QString& text) {
            title = text;
            return *this;
        }
        Options& withBackButton() {
            backButton = true;
            return *this;
        }
        Options& withFooter() {
            footer = true;
            return *this;
        }
        Options& notDismissible() {
            dismissible = false;
            return *this;
        }
        Options& onMainBackground() {
            background = Background::main;
            return *this;
        }
        Options& contentWidth(int width) {
            maxContentWidth = width;
            return *this;
        }
        Options& filling() {
            fill = true;
            return *this;
        }
        Options& withInsets(QMargins margins) {
            insets = margins;
            return *this;
        }
    };

    explicit PageFrame(const Options& options, QWidget* parent = nullptr);

    /// The column the page puts its content in.
    QVBoxLayout* column() const { return m_column; }
    QWidget* content() const { return m_content; }
    ScrollablePageBody* body() const { return m_body; }
    QToolButton* backButton() const { return m_back; }

    void setTitle(const QString& title);
    /// Puts `widget` at the end of the top bar, after the title (a page's own actions); needs a top bar.
    void addTopBarAction(QWidget* widget);
    /// The text beside the back arrow ("Back"); none by default.
    void setBackText(const QString& text);
    /// Runs on Enter when no button has the focus.
    void setMainAction(std::function<void()> action) { m_mainAction = std::move(action); }
    /// Runs on the back button and on Escape; by default the page leaves its navigator.
    void setBackAction(std::function<void()> action) { m_backAction = std::move(action); }
    /// Gets the focus when the page first shows, and when it is uncovered with the focus lost.
    void setFirstFocus(QWidget* widget) { m_firstFocus = widget; }

    /// Takes this page off its navigator's stack.
    void leave();
    /// True while the page is on its navigator's stack.
    bool isOnStack() const;

protected:
    /// The theme hook; the frame has already re-applied its own parts.
    virtual void applyTheme(const Theme& theme);
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void goBack();
    void reapplyTheme();
    void takeFirstFocus();

    Options m_options;
    QWidget* m_topBar = nullptr;
    QToolButton* m_back = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_footer = nullptr;
    ScrollablePageBody* m_body = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_firstFocus = nullptr;
    std::function<void()> m_mainAction;
    std::function<void()> m_backAction;
    bool m_shown = false;
};
