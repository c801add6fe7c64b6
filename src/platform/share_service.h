#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

// Hands a document the application made to the person, under a suggested file name. On the
// desktop the person picks where it goes (src/widgets/save_dialog_share_service.h); tests install
// one that keeps what it was given.
class ShareService {
 public:
  virtual ~ShareService() = default;

  // Completes once the document was taken, with the path it was saved to where there is one, or
  // quietly with none when the person declined it; fails (with a text for the person) when it
  // could not be taken.
  virtual QCoro::Task<std::optional<QString>> share(QByteArray bytes, QString fileName) = 0;
  // The same with `title`, the document's subject, over the step that takes it.
  virtual QCoro::Task<std::optional<QString>> share(QByteArray bytes, QString fileName, QString title) {
    Q_UNUSED(title);
    return share(std::move(bytes), std::move(fileName));
  }
};
