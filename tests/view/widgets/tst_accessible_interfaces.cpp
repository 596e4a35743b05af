// What a screen reader is handed, without a bus: a page body whose scroll bar went away since its children were
// counted hands out no child that is not there (a reader asking for the old last child brought the client down at
// the change to the PIN page); the PIN field is a password edit whose value never holds a digit; a filled
// button's "&" is read; and the keys of a confirmation: Enter presses the focused button, else the safe choice,
// Escape cancels.
#include "view/transition/animation_policy.h"
#include "view/widgets/filled_button.h"
#include "view/widgets/message_dialog.h"
#include "view/widgets/pin_field.h"
#include "view/widgets/scrollable_page_body.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

class AccessibleInterfacesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Animations::setEnabled(false); }

    void pageBodyHandsOutOnlyChildrenThatExist() {
        QWidget window;
        window.resize(400, 300);
        auto* content = new QWidget;
        content->setMinimumHeight(2000);
        auto* body = new ScrollablePageBody(content, 400, QMargins(), &window);
        body->resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(body->verticalScrollBar()->isVisible());
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(body);
        QVERIFY(reader);
        const int counted = reader->childCount();
        QCOMPARE(counted, 2); // the viewport and the scroll bar's container

        // The page lays out: the content fits and the bar goes, between the reader's count and its request.
        content->setMinimumHeight(0);
        content->resize(400, 10);
        body->resize(400, 600);
        QTRY_VERIFY(!body->verticalScrollBar()->isVisible());
        QCOMPARE(reader->childCount(), 1);
        QCOMPARE(reader->child(counted - 1), nullptr);
        QCOMPARE(reader->child(-1), nullptr);
        QAccessibleInterface* viewport = reader->child(0);
        QVERIFY(viewport);
        QCOMPARE(reader->indexOfChild(viewport), 0);
    }

    void pinFieldIsAPasswordEditThatSaysOnlyHowMany_data() {
        QTest::addColumn<bool>("masked");
        QTest::addColumn<QString>("value");
        QTest::newRow("a PIN") << true << QStringLiteral("\u2022\u2022\u2022");
        QTest::newRow("a shown code") << false << QStringLiteral("385");
    }
    void pinFieldIsAPasswordEditThatSaysOnlyHowMany() {
        QFETCH(bool, masked);
        QFETCH(QString, value);
        PinField field;
        field.setMasked(masked);
        field.show();
        field.setFocus();
        QTest::keyClicks(&field, QStringLiteral("385"));
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&field);
        QVERIFY(reader);
        QCOMPARE(reader->role(), QAccessible::EditableText);
        QCOMPARE(bool(reader->state().passwordEdit), masked);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("PIN"));
        QCOMPARE(reader->text(QAccessible::Value), value);
        QAccessibleTextInterface* text = reader->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 3);
        QCOMPARE(text->text(0, 3), value);
    }

    void filledButtonIsReadAsWritten() {
        FilledButton button(QStringLiteral("Agree & Continue"), Qt::black, [] {});
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&button);
        QVERIFY(reader);
        QCOMPARE(reader->role(), QAccessible::Button);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Agree & Continue"));
        button.setText(QStringLiteral("Copied!"));
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Copied!"));
    }

    // A confirmation of something that cannot be undone, as Sign Out and Delete Forever ask it.
    void confirmationKeys_data() {
        QTest::addColumn<QString>("focusOn");
        QTest::addColumn<int>("key");
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("Enter on the dialog: the safe choice") << QString() << int(Qt::Key_Return) << QVariant(false);
        QTest::newRow("Escape: cancelled") << QString() << int(Qt::Key_Escape) << QVariant();
        QTest::newRow("Enter on the destructive button")
            << QStringLiteral("dialogButton_true") << int(Qt::Key_Return) << QVariant(true);
        QTest::newRow("Enter on Cancel") << QStringLiteral("dialogButton_false") << int(Qt::Key_Enter)
                                         << QVariant(false);
    }
    void confirmationKeys() {
        QFETCH(QString, focusOn);
        QFETCH(int, key);
        QFETCH(QVariant, answer);
        MessageDialog dialog(QStringLiteral("Sign Out"), QStringLiteral("Are you sure you want to sign out?"));
        dialog.addButton(QStringLiteral("Cancel"), false);
        dialog.addDestructiveButton(QStringLiteral("Sign Out"), true);
        QVariant result(QStringLiteral("none"));
        connect(&dialog, &ModalDialog::finished, this, [&result](const QVariant& value) { result = value; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget* target = focusOn.isEmpty() ? static_cast<QWidget*>(&dialog) : dialog.findChild<QWidget*>(focusOn);
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(result, answer);
        QVERIFY(!(dialog.focusPolicy() & Qt::TabFocus));
    }
};

QTEST_MAIN(AccessibleInterfacesTest)
#include "tst_accessible_interfaces.moc"
