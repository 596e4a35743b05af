/*
 * Provides the native Qt file dialogs behind FilePicker and the lookup FilePicker::current. Each
 * dialog is opened over the active window, deletes itself when closed, and is awaited through its
 * finished signal. A QPointer reveals whether the dialog still exists when the coroutine resumes.
 * current prefers a picker from the registry, registers a system picker there when the registry
 * has none, and falls back to a process-wide instance when there is no registry.
 */
#include "platform/file_picker.h"

#include "core/dependency_registry.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace {
class SystemFilePicker : public FilePicker {
public:
    QCoro::Task<std::optional<QString>> pickImage() override {
        // Opened window-modal and awaited, so the event loop keeps running while the user chooses.
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), QObject::tr("Choose a picture"));
        // The dialog frees itself after closing, which is why every use after the await first
        // checks the QPointer.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QObject::tr("Pictures (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
        dialog->open();
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        // A vanished dialog, a rejection or an empty selection all count as cancelled.
        if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            co_return std::nullopt;
        co_return dialog->selectedFiles().constFirst();
    }

    QCoro::Task<std::optional<QString>> pickProgram() override {
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), QObject::tr("Choose a program"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        // Folders are listed as well, so the user can navigate; among files only executables are
        // shown.
        dialog->setFilter(QDir::Files | QDir::Executable | QDir::AllDirs | QDir::NoDotAndDotDot);
        dialog->open();
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            co_return std::nullopt;
        co_return dialog->selectedFiles().constFirst();
    }

    QCoro::Task<SaveLocation> askSaveLocation(QString title, QString suggestedPath) override {
        // Without a QApplication no widget can be shown, so the answer is unavailable rather than
        // cancelled.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            co_return SaveLocation{SaveLocation::Kind::unavailable, {}};
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title, suggestedPath);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->open();
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            co_return SaveLocation{SaveLocation::Kind::cancelled, {}};
        co_return SaveLocation{SaveLocation::Kind::chosen, dialog->selectedFiles().constFirst()};
    }
};
} // namespace

std::unique_ptr<FilePicker> makeSystemFilePicker() {
    return std::make_unique<SystemFilePicker>();
}

FilePicker& FilePicker::current() {
    DependencyRegistry* registry = DependencyRegistry::current();
    if (!registry) {
        // This one instance serves every call made while no registry exists, for the rest of the
        // process.
        static SystemFilePicker detached;
        return detached;
    }
    if (FilePicker* picker = registry->find<FilePicker>())
        return *picker;
    // Storing the new picker in the registry makes later calls return the same instance.
    return registry->put<FilePicker>(makeSystemFilePicker(), true);
}
