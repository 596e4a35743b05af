// Light and dark: the stored choice, and a switch that recolours every open page at once, even under a dialog.
#include "storage/pref_keys.h"
#include "view/theme/theme_controller.h"
#include "coro_test.h"
#include "app/main_window.h"
#include "view/ui_world.h"
#include "view/navigation/navigator.h"
#include "view/widgets/message_dialog.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

QColor centreOf(QWidget* widget) {
    // grab() renders the widget with its children, so the middle pixel shows whatever is painted
    // there, here the line edit's fill.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Inside the rounded corners and clear of any text.
QColor edgeOf(QWidget* widget) {
    // The grabbed image is in device pixels, so at a device pixel ratio above 1 the sample at x =
    // 10 lies less than 10 logical pixels from the left edge.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(10, image.height() / 2);
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    // An Undefined value stands for a key that was never written. That row leaves the store empty,
    // so light must be the default.
    void storedChoiceIsRestored_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("dark");
        QTest::newRow("fresh install") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("dark stored") << QJsonValue(true) << true;
        QTest::newRow("light stored") << QJsonValue(false) << false;
    }
    void storedChoiceIsRestored() {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, dark);
        UiWorld world;
        // The preference is written before find() creates the controller, so the controller can
        // only learn the choice from the store.
        if (!stored.isUndefined())
            world.preferences().write(PrefKey::darkMode, stored);
        // The factory captures world by reference, so it has to run while world is alive; it
        // builds the controller over the same store that was just written.
        world.context.registry.lazyPut<ThemeController>(
            [&world] { return std::make_unique<ThemeController>(world.preferences()); });
        ThemeController* controller = world.context.registry.find<ThemeController>();
        QCOMPARE(controller->isDarkMode(), dark);
        // Checks that theme() follows the restored choice as well as the flag.
        QCOMPARE(controller->theme().pageBackground, dark ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white));
    }

    void switchIsStoredAndAnnounced() {
        UiWorld world;
        ThemeController controller(world.preferences());
        // onInit runs before the spy is attached, so any signal it emits is left out of the counts
        // below.
        controller.onInit();
        QSignalSpy changes(&controller, &ThemeController::darkModeChanged);
        controller.setDarkMode(true);
        QCOMPARE(world.preferences().boolValue(PrefKey::darkMode), std::optional<bool>(true));
        QCOMPARE(changes.size(), 1);
        // Setting the same value again must not emit, so the count stays at 1.
        controller.setDarkMode(true);
        QCOMPARE(changes.size(), 1);
        // Switching back stores false rather than removing the key, and it emits a second time.
        controller.setDarkMode(false);
        QCOMPARE(world.preferences().boolValue(PrefKey::darkMode), std::optional<bool>(false));
        QCOMPARE(changes.size(), 2);
    }

    void bothThemesShareAccentAndError() {
        // Accent and error are the same in both themes and also feed the palette's Highlight role;
        // the input colours checked below differ per theme.
        for (const Theme* theme : {&ThemeController::lightTheme(), &ThemeController::darkTheme()}) {
            QCOMPARE(theme->accent, QColor(0x38, 0xC6, 0xBE));
            QCOMPARE(theme->error, QColor(0xF9, 0x68, 0x48));
            QCOMPARE(theme->palette().color(QPalette::Highlight), theme->accent);
        }
        QCOMPARE(ThemeController::darkTheme().inputFill, QColor(0x2C, 0x2C, 0x2C));
        QCOMPARE(ThemeController::lightTheme().inputBorder, QColor(0xE0, 0xE0, 0xE0));
    }

    // No events are processed between the switch and the grabs, so setDarkMode itself must restyle
    // the page, the field and the dialog.
    void switchRecoloursAPageUnderADialog() {
        UiWorld world;
        MainWindow app([](int) {});
        app.applyWindowSettings();
        app.show();
        // run() takes the context whose registry later yields the ThemeController switched below.
        app.run(world.context);

        auto* page = new QWidget;
        page->setProperty("kind", QStringLiteral("page"));
        // A plain QWidget draws a style-sheet background only with WA_StyledBackground set, and
        // edgeOf samples that background.
        page->setAttribute(Qt::WA_StyledBackground);
        auto* field = new QLineEdit(page);
        field->setMinimumHeight(60);
        auto* layout = new QVBoxLayout(page);
        // Aligning the field to the bottom keeps it away from mid-height, where edgeOf(page)
        // samples.
        layout->addWidget(field, 0, Qt::AlignBottom);
        app.navigator()->push(page);
        auto* dialog = new MessageDialog(QStringLiteral("Delete account"), QStringLiteral("This cannot be undone."));
        // The dialog's task is kept pending for the whole test; the last check shows that the
        // switch does not answer it.
        auto answer = startTask(app.navigator()->showDialog(dialog));
        QVERIFY(dialog->isVisible());

        QCOMPARE(edgeOf(page), QColor(Qt::white));
        QCOMPARE(centreOf(field), QColor(0xF5, 0xF5, 0xF5));
        QCOMPARE(edgeOf(dialog), QColor(Qt::white));

        world.context.registry.find<ThemeController>()->setDarkMode(true);

        QCOMPARE(edgeOf(page), QColor(0x12, 0x12, 0x12));
        QCOMPARE(centreOf(field), QColor(0x2C, 0x2C, 0x2C));
        QCOMPARE(edgeOf(dialog), QColor(0x1E, 0x1E, 0x1E));
        // The switch must leave the dialog open and its answer pending.
        QVERIFY(!answer.done());
    }
};

QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
