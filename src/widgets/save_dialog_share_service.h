#pragma once

#include <QString>

#include <memory>

#include "platform/file_picker.h"
#include "platform/provider_container.h"
#include "platform/share_service.h"
#include "widgets/file_dialog_picker.h"

// The desktop form of sharing: the file picker asks where the document goes (the desktop's save
// dialog starts in the documents folder with the suggested name, showing files of its type); the
// document is written where the person chose, whole or not at all. Choosing no file is a quiet
// decline.
class SaveDialogShareService : public ShareService {
 public:
  explicit SaveDialogShareService(std::shared_ptr<FilePicker> picker);

  QCoro::Task<std::optional<QString>> share(QByteArray bytes, QString fileName) override;
  // The dialog is titled `title`.
  QCoro::Task<std::optional<QString>> share(QByteArray bytes, QString fileName, QString title) override;

  // The save dialog's filter for a file named `fileName`: "PDF (*.pdf)" for a PDF; empty when the
  // name has no suffix.
  static QString filterFor(const QString& fileName);

  // Writes `bytes` to `path` through a temporary file renamed into place; fails with the
  // reason when it cannot.
  static void writeFile(const QString& path, const QByteArray& bytes);

 private:
  std::shared_ptr<FilePicker> picker_;
};

inline const Provider<ShareService> shareServiceProvider{
    "shareServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<SaveDialogShareService>(c.readShared(filePickerProvider)); }};
