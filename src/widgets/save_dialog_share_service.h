#pragma once

#include <QString>

#include <memory>

#include "platform/provider_container.h"
#include "platform/share_service.h"

// The desktop form of sharing: a save dialog (Qt's own, not the platform's) opens over the
// active window in the documents folder with the suggested name; the document is written where
// the person chose, whole or not at all. The dialog does not block the window's event loop: the
// share waits for it to close. Closing it without a file is a quiet decline.
class SaveDialogShareService : public ShareService {
 public:
  QCoro::Task<> share(QByteArray bytes, QString fileName) override;
  // The dialog is titled `title`.
  QCoro::Task<> share(QByteArray bytes, QString fileName, QString title) override;

  // Writes `bytes` to `path` through a temporary file renamed into place; fails with the
  // reason when it cannot.
  static void writeFile(const QString& path, const QByteArray& bytes);
};

inline const Provider<ShareService> shareServiceProvider{
    "shareServiceProvider", [](ProviderContainer&) { return std::make_shared<SaveDialogShareService>(); }};
