#include "widgets/file_dialog_picker.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QWindow>

#include <qcoro/qcorosignal.h>

#include "theme/style_sheet_builder.h"

namespace {

QFileDialog* makeDialog(const QString& objectName, const QString& title, const QString& filter) {
  auto* dialog = new QFileDialog(QApplication::activeWindow(), title);
  dialog->setObjectName(objectName);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setNameFilter(filter);
  dialog->setDirectory(FileDialogPicker::startFolder());
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setWindowModality(Qt::NonModal);
  return dialog;
}

// Cancel reads as the lesser choice beside the dialog's own Open or Save.
void styleButtons(QFileDialog* dialog) {
  auto* box = dialog->findChild<QDialogButtonBox*>();
  if (!box) return;
  if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) setVariant(cancel, Variant::sheetActionSafe);
  for (auto role : {QDialogButtonBox::Open, QDialogButtonBox::Save})
    if (QPushButton* accept = box->button(role)) setVariant(accept, Variant::sheetActionPrimary);
}

// Shows `dialog` and answers the chosen file once it closes; the dialog is deleted after. The
// window it opened over is asked to take the keyboard again then: without a window manager to
// hand it back, keys would reach that window while it shows no focus anywhere. (A bare X server
// may still refuse the request for its timestamp: what takes keys copes with an inactive window.)
QCoro::Task<std::optional<QString>> run(QPointer<QFileDialog> dialog) {
  const QPointer<QWidget> opener = dialog->parentWidget();
  styleButtons(dialog);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  auto closed = qCoro(dialog.data(), &QFileDialog::finished);
  const std::optional<int> result = co_await std::move(closed);
  // Asked of the platform outright: activateWindow() asks nothing while the closing dialog, a
  // window of the opener's, still counts as the focused one.
  if (opener && opener->isVisible() && opener->windowHandle()) opener->windowHandle()->requestActivate();
  if (!dialog) co_return std::nullopt;
  const QStringList chosen = dialog->selectedFiles();
  dialog->deleteLater();
  if (result != QDialog::Accepted || chosen.isEmpty()) co_return std::nullopt;
  co_return chosen.first();
}

}  // namespace

QString FileDialogPicker::startFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) return QDir::homePath();
  QDir().mkpath(folder);
  return folder;
}

QCoro::Task<std::optional<QString>> FileDialogPicker::pickFile(QString title, QString filter) {
  QPointer<QFileDialog> dialog = makeDialog(QStringLiteral("filePickerDialog"), title, filter);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  auto picking = run(dialog);
  co_return co_await std::move(picking);
}

QCoro::Task<std::optional<QString>> FileDialogPicker::pickSaveFile(QString title, QString suggestedName,
                                                                   QString filter) {
  QPointer<QFileDialog> dialog = makeDialog(QStringLiteral("shareSaveDialog"), title, filter);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->selectFile(suggestedName);
  const QString suffix = QFileInfo(suggestedName).suffix();
  if (!suffix.isEmpty()) dialog->setDefaultSuffix(suffix);
  auto picking = run(dialog);
  co_return co_await std::move(picking);
}
