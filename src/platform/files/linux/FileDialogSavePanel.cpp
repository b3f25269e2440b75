/*
 * Shows a save dialog without blocking and suspends the coroutine until the dialog finishes. It
 * answers the first selected path, and only when the user accepted.
 */
#include "platform/files/linux/FileDialogSavePanel.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <memory>
#include <qcoro/qcorosignal.h>

QCoro::Task<std::optional<QString>> FileDialogSavePanel::chooseTextFile(const QString& fileName)
{
    // The dialog lives in the coroutine frame, so it stays alive across the await and is deleted
    // when the task ends.
    const auto dialog = std::make_unique<QFileDialog>();
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QObject::tr("Plain text (*.txt)"));
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->setWindowModality(Qt::ApplicationModal);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // When no documents location is known, the dialog opens in the home folder.
    dialog->setDirectory(documents.isEmpty() ? QDir::homePath() : documents);
    dialog->selectFile(fileName);
    dialog->show();

    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    const QStringList chosen = dialog->selectedFiles();
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}
