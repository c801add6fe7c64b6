#include "widgets/save_dialog_share_service.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

QCoro::Task<> SaveDialogShareService::share(QByteArray bytes, QString fileName) {
  return share(std::move(bytes), std::move(fileName), QObject::tr("Save"));
}

QCoro::Task<> SaveDialogShareService::share(QByteArray bytes, QString fileName, QString title) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title);
  dialog->setObjectName(QStringLiteral("shareSaveDialog"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
  dialog->selectFile(fileName);
  const QString suffix = QFileInfo(fileName).suffix();
  if (!suffix.isEmpty()) dialog->setDefaultSuffix(suffix);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setWindowModality(Qt::NonModal);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();

  auto closed = qCoro(dialog.data(), &QFileDialog::finished);
  const std::optional<int> result = co_await std::move(closed);
  if (!dialog) co_return;
  const QStringList chosen = dialog->selectedFiles();
  dialog->deleteLater();
  if (result != QDialog::Accepted || chosen.isEmpty()) co_return;
  writeFile(chosen.first(), bytes);
}

void SaveDialogShareService::writeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
  if (file.write(bytes) != bytes.size()) throw std::runtime_error(file.errorString().toStdString());
  if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
}
