/*
 * Shares a document by asking the file picker for a path, with a filter for the file's suffix, and
 * writing the bytes there through QSaveFile. Declining the dialog yields nullopt, and a write
 * failure throws from the task.
 */
#include "widgets/save_dialog_share_service.h"

#include <QFileInfo>
#include <QObject>
#include <QSaveFile>

#include <stdexcept>

SaveDialogShareService::SaveDialogShareService(std::shared_ptr<FilePicker> picker) : picker_(std::move(picker)) {}

QCoro::Task<std::optional<QString>> SaveDialogShareService::share(QByteArray bytes, QString fileName) {
  // The two-argument form only adds a translated default title.
  return share(std::move(bytes), std::move(fileName), QObject::tr("Save"));
}

QCoro::Task<std::optional<QString>> SaveDialogShareService::share(QByteArray bytes, QString fileName,
                                                                   QString title) {
  // The picker is held in the coroutine frame, so it stays alive while the dialog is awaited.
  std::shared_ptr<FilePicker> picker = picker_;
  auto picking = picker->pickSaveFile(title, fileName, filterFor(fileName));
  const std::optional<QString> path = co_await std::move(picking);
  // Both a cancelled dialog and an empty path are a decline, and nothing is written.
  if (!path || path->isEmpty()) co_return std::nullopt;
  // A write error propagates out of the task to whoever awaits it.
  writeFile(*path, bytes);
  co_return path;
}

QString SaveDialogShareService::filterFor(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix();
  if (suffix.isEmpty()) return {};
  // For example "report.Pdf" gives "PDF (*.pdf)".
  return QStringLiteral("%1 (*.%2)").arg(suffix.toUpper(), suffix.toLower());
}

void SaveDialogShareService::writeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
  if (file.write(bytes) != bytes.size()) throw std::runtime_error(file.errorString().toStdString());
  // Without a successful commit, QSaveFile drops its temporary file and the existing file at
  // `path` stays as it was.
  if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
}
