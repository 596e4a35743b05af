// The page frame every page is built in (keyboard, theme hook, leaving the stack) and the table of pages that
// the feature folders fill.
#include "view/account_pages_world.h"

#include "view/screens/route_table.h"
#include "view/widgets/page_frame.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A page with a field and a link, counting what the frame asks of it.
class CountingPage : public PageFrame {
public:
    // Puts a field and a link into the frame's content column. The frame's keyboard handling is
    // then tested against these two: Enter on the field, Enter on the link, and Escape.
    explicit CountingPage(const Options& options) : PageFrame(options) {
        field = new QLineEdit(content());
        field->setObjectName(QStringLiteral("field"));
        link = new QToolButton(content());
        link->setObjectName(QStringLiteral("link"));
        // Counting link clicks separately shows whether Enter went to the focused button rather
        // than to the page's main action.
        QObject::connect(link, &QToolButton::clicked, [this] { ++linkClicks; });
        column()->addWidget(field);
        column()->addWidget(link);
        // The keyboard test expects this field to own the focus once the page is shown.
        setFirstFocus(field);
        setMainAction([this] { ++mainActions; });
    }
    QLineEdit* field;
    QToolButton* link;
    int mainActions = 0;
    int linkClicks = 0;
    // Records the dark flag of every theme the frame applies, in order, so the theme test can
    // count calls as well as check values.
    QList<bool> themes;

protected:
    void applyTheme(const Theme& theme) override { themes.append(theme.dark); }
};

struct FrameWorld : ShellWorld {
    // A plain widget is pushed first so that the counting page is not the only entry on the stack.
    // The returned QPointer goes null if leaving deletes the page.
    QPointer<CountingPage> open(const PageFrame::Options& options) {
        navigator->push(new QWidget);
        auto* page = new CountingPage(options);
        navigator->push(page);
        show();
        // Makes the window active so focus and key events reach the page's widgets.
        QApplication::setActiveWindow(&window);
        return page;
    }
};

} // namespace

class TestPageFrame : public QObject {
    Q_OBJECT
private slots:
    // Escape leaves only when the page has a back button and is dismissible; removing either keeps
    // it on the stack.
    void keyboard_data() {
        QTest::addColumn<bool>("backButton");
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<bool>("escapeLeaves");
        QTest::newRow("back button") << true << true << true;
        QTest::newRow("no back button") << false << true << false;
        QTest::newRow("not dismissible") << true << false << false;
    }
    void keyboard() {
        QFETCH(bool, backButton);
        QFETCH(bool, dismissible);
        QFETCH(bool, escapeLeaves);
        FrameWorld world;
        PageFrame::Options options;
        options.backButton = backButton;
        options.dismissible = dismissible;
        QPointer<CountingPage> page = world.open(options);
        // QTRY_COMPARE polls, since the first focus is given after the page is shown rather than
        // at once.
        QTRY_COMPARE(QApplication::focusWidget(), page->field);

        QTest::keyClicks(page->field, QStringLiteral("abc"));
        // Return in a text field triggers the page's main action exactly once; the typed text does
        // not trigger it.
        QTest::keyClick(page->field, Qt::Key_Return);
        QCOMPARE(page->mainActions, 1);
        // Enter on a focused button is that button's, not the page's main action.
        page->link->setFocus();
        QTest::keyClick(page->link, Qt::Key_Enter);
        QCOMPARE(page->linkClicks, 1);
        QCOMPARE(page->mainActions, 1);

        // Escape is sent to the field; settle() lets the leave transition run to its end on the
        // manual clock. The page counts as gone whether it was deleted or only taken off the
        // stack.
        QTest::keyClick(page->field, Qt::Key_Escape);
        ManualClock::settle();
        QCOMPARE(page.isNull() || !page->isOnStack(), escapeLeaves);
    }

    void theThemeHookRunsOnShowAndOnEverySwitch() {
        FrameWorld world;
        QPointer<CountingPage> page = world.open(PageFrame::Options().withBackButton());
        // Showing the page applies the current light theme once. Each of the two switches then
        // adds one entry.
        QCOMPARE(page->themes, QList<bool>{false});
        world.theme().setDarkMode(true);
        world.theme().setDarkMode(false);
        QCOMPARE(page->themes, (QList<bool>{false, true, false}));
    }

    void theTableListsPagesInOrderAndTakesTheLastFactory() {
        // Makes a factory for a label with the given text; the text is a string literal, so
        // capturing the pointer is enough.
        const auto label = [](const char* text) {
            return [text]() -> QWidget* {
                auto* made = new QLabel(QString::fromLatin1(text));
                // Named so these test pages also pass the object-name check in
                // everyRegisteredPageBuildsWithTheClientsObjects, which runs later in the same
                // process and sees the routes added here.
                made->setObjectName(QStringLiteral("testLabel"));
                return made;
            };
        };
        RouteTable::add(QStringLiteral("first_test_page"), label("one"));
        RouteTable::add(QStringLiteral("second_test_page"), label("two"));
        // Adding a name twice keeps its first place in names() but replaces its factory, which is
        // why "three" is built below.
        RouteTable::add(QStringLiteral("first_test_page"), label("three"));
        const QStringList names = RouteTable::names();
        QVERIFY(names.indexOf(QStringLiteral("first_test_page")) < names.indexOf(QStringLiteral("second_test_page")));
        QCOMPARE(names.count(QStringLiteral("first_test_page")), 1);
        // The built widget has no parent, so the unique_ptr owns it.
        std::unique_ptr<QWidget> built(RouteTable::build(QStringLiteral("first_test_page")));
        QCOMPARE(qobject_cast<QLabel*>(built.get())->text(), QStringLiteral("three"));
        // An unknown name yields a null widget rather than a failure.
        QVERIFY(!RouteTable::build(QStringLiteral("no_such_page")));
    }

    // Every name in the list must be registered. Every registered route, including any added by
    // other test functions in this process, must build a widget with an object name inside
    // AccountPagesWorld.
    void everyRegisteredPageBuildsWithTheClientsObjects() {
        AccountPagesWorld world;
        const QStringList names = RouteTable::names();
        for (const char* name :
             {"splash", "main", "login", "register", "reset_password", "pin_lock", "pin_setup", "duress_pin_setup",
              "change_pin_selection", "change_pin", "change_duress_pin", "notifications_standalone"})
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);
        for (const QString& name : names) {
            std::unique_ptr<QWidget> page(RouteTable::build(name));
            QVERIFY2(page, qPrintable(name));
            QVERIFY2(!page->objectName().isEmpty(), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestPageFrame)
#include "tst_page_frame.moc"
