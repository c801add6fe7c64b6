#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Lets the person choose one existing file to open. On the desktop a file dialog
// (src/widgets/file_dialog_picker.h); tests install one that answers a path they made.
class FilePicker {
 public:
  virtual ~FilePicker() = default;

  // The chosen file's path, or none when the person chose nothing. `filter` is a dialog filter
  // such as "CSV files (*.csv)".
  virtual QCoro::Task<std::optional<QString>> pickFile(QString title, QString filter) = 0;
};
