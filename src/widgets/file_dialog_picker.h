#pragma once

#include <memory>

#include "platform/file_picker.h"
#include "platform/provider_container.h"

// The desktop's file picker: Qt's own dialog over the active window, always starting in the
// person's documents folder and showing only the files of its filter. The dialog does not block
// the window's event loop: the pick waits for it to close.
class FileDialogPicker : public FilePicker {
 public:
  QCoro::Task<std::optional<QString>> pickFile(QString title, QString filter) override;
  QCoro::Task<std::optional<QString>> pickSaveFile(QString title, QString suggestedName, QString filter) override;

  // The folder both dialogs open in (made when it is missing, so the dialog can show it).
  static QString startFolder();
};

inline const Provider<FilePicker> filePickerProvider{
    "filePickerProvider", [](ProviderContainer&) { return std::make_shared<FileDialogPicker>(); }};
