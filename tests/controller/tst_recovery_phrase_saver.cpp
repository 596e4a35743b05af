// Saving the recovery phrase: only to the file the user picks, readable by its owner alone, never in a temporary
// folder; the text alone goes to the clipboard when no file can be saved.

#include "controller/recovery_phrase_saver.h"
#include "coro_test.h"
#include "fake_platform.h"
#include "manual_clock.h"
#include "fake_platform.h"
#include "platform/clipboard_guard.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

// Result is registered as a metatype so it can be a data column.
Q_DECLARE_METATYPE(RecoveryPhraseSaver::Result)

namespace {
const QString phrase = QStringLiteral("K7P2-QX9M-4TZA");
// Every group and other bit. A saved file must carry none of them.
constexpr QFileDevice::Permissions othersOrGroup = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther;
} // namespace

class TestRecoveryPhraseSaver : public QObject {
    Q_OBJECT
private slots:
    // The exact bytes: a title, its underline, a blank line, the phrase, a blank line and a
    // closing sentence, with no final newline.
    void fileContentsAreExact() {
        QCOMPARE(RecoveryPhraseSaver::fileContents(phrase),
                 QByteArray("KorvaneVPN Recovery Phrase\n========================\n\nK7P2-QX9M-4TZA\n\n"
                            "Keep this file safe. You will need this phrase to reset your password."));
    }

    // answer holds a SaveLocation::Kind as an int. clipboard is the text expected on the clipboard
    // right after saving.
    void save_data() {
        QTest::addColumn<int>("answer"); // SaveLocation::Kind
        QTest::addColumn<QString>("chosenName");
        QTest::addColumn<bool>("earlierWorldReadableFile");
        QTest::addColumn<RecoveryPhraseSaver::Result>("result");
        QTest::addColumn<bool>("fileWritten");
        QTest::addColumn<QString>("clipboard");
        const int chosen = int(SaveLocation::Kind::chosen);
        // Only a one-line label followed by the phrase goes to the clipboard, never the whole file
        // contents.
        const QString textOnly = QStringLiteral("KorvaneVPN Recovery Phrase: ") + phrase;
        QTest::newRow("chosen file") << chosen << "recovery_phrase.txt" << false
                                     << RecoveryPhraseSaver::Result::savedToFile << true << "";
        // An existing, longer file readable by group and others must end up with exactly the new
        // contents and owner-only permissions.
        QTest::newRow("replaces a world-readable file")
            << chosen << "recovery_phrase.txt" << true << RecoveryPhraseSaver::Result::savedToFile << true << "";
        // The folder does not exist, so the write fails, no file appears, and the text goes to the
        // clipboard instead.
        QTest::newRow("unwritable place gives the text") << chosen << "missing-folder/recovery_phrase.txt" << false
                                                         << RecoveryPhraseSaver::Result::textOnly << false << textOnly;
        QTest::newRow("no dialog gives the text") << int(SaveLocation::Kind::unavailable) << "" << false
                                                  << RecoveryPhraseSaver::Result::textOnly << false << textOnly;
        // Cancelling writes nothing and leaves the clipboard empty.
        QTest::newRow("cancelled") << int(SaveLocation::Kind::cancelled) << "" << false
                                   << RecoveryPhraseSaver::Result::cancelled << false << "";
    }
    void save() {
        QFETCH(int, answer);
        QFETCH(QString, chosenName);
        QFETCH(bool, earlierWorldReadableFile);
        QFETCH(RecoveryPhraseSaver::Result, result);
        QFETCH(bool, fileWritten);
        QFETCH(QString, clipboard);

        // Documents gives the suggested path. Temp must stay empty, which shows that no temporary
        // copy was written there.
        QTemporaryDir documents;
        QTemporaryDir temp;
        // TMPDIR, TEMP and the saver's own environment all point to the checked folder, so any
        // temporary file would land where the test looks.
        qputenv("TMPDIR", temp.path().toUtf8());
        qputenv("TEMP", temp.path().toUtf8());
        FixedEnvironment environment;
        environment.documents = documents.path();
        environment.variables.insert(QStringLiteral("TEMP"), temp.path());
        ManualClock clock;
        ClipboardGuard guard(clock);
        // Clearing first stops a leftover from another row from passing as this row's clipboard
        // text.
        QGuiApplication::clipboard()->clear();
        ScriptedFilePicker picker;
        // The unavailable and cancelled rows have no name, so their path is empty.
        const QString path = chosenName.isEmpty() ? QString() : QDir(documents.path()).filePath(chosenName);
        picker.answers.enqueue(SaveLocation{SaveLocation::Kind(answer), path});
        if (earlierWorldReadableFile) {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("an older, much longer text that must not survive");
            earlier.close();
            QVERIFY(earlier.setPermissions(earlier.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup));
        }

        RecoveryPhraseSaver saver(environment, picker, guard);
        QCOMPARE(runTask(saver.save(phrase)), std::optional(result));

        // Every row, cancelled ones included, must have offered exactly one suggestion:
        // recovery_phrase.txt in the documents folder.
        QCOMPARE(picker.suggestedPaths, QStringList{QDir(documents.path()).filePath("recovery_phrase.txt")});
        QCOMPARE(QFile::exists(path), fileWritten);
        if (fileWritten) {
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), RecoveryPhraseSaver::fileContents(phrase));
            QCOMPARE(saved.permissions() & othersOrGroup, QFileDevice::Permissions());
            QVERIFY(saved.permissions().testFlag(QFileDevice::ReadOwner));
        }
        // Hidden is included so that a dot-file left behind would also fail the check.
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        // Once clearAfter has passed, the clipboard must be empty in every row.
        clock.advance(ClipboardGuard::clearAfter);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }
};

// QTEST_MAIN is used rather than the GUI-less main because the clipboard needs a QGuiApplication.
QTEST_MAIN(TestRecoveryPhraseSaver)
#include "tst_recovery_phrase_saver.moc"
