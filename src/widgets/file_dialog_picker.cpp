#include "widgets/file_dialog_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include <qcoro/qcorosignal.h>

QCoro::Task<std::optional<QString>> FileDialogPicker::pickFile(QString title, QString filter) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title);
  dialog->setObjectName(QStringLiteral("filePickerDialog"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(filter);
  dialog->setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setWindowModality(Qt::NonModal);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();

  auto closed = qCoro(dialog.data(), &QFileDialog::finished);
  const std::optional<int> result = co_await std::move(closed);
  if (!dialog) co_return std::nullopt;
  const QStringList chosen = dialog->selectedFiles();
  dialog->deleteLater();
  if (result != QDialog::Accepted || chosen.isEmpty()) co_return std::nullopt;
  co_return chosen.first();
}
