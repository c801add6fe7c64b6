#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Lets the person choose a file: one existing file to open, or where a new one is saved. On the
// desktop a file dialog (src/widgets/file_dialog_picker.h); tests install one that answers a path
// they made.
class FilePicker {
 public:
  virtual ~FilePicker() = default;

  // The chosen file's path, or none when the person chose nothing. `filter` is a dialog filter
  // such as "CSV files (*.csv)".
  virtual QCoro::Task<std::optional<QString>> pickFile(QString title, QString filter) = 0;

  // Where a new file named `suggestedName` is to be saved, or none when the person chose nothing.
  // A picker that only opens files declines every save.
  virtual QCoro::Task<std::optional<QString>> pickSaveFile(QString title, QString suggestedName, QString filter) {
    Q_UNUSED(title);
    Q_UNUSED(suggestedName);
    Q_UNUSED(filter);
    co_return std::nullopt;
  }
};
