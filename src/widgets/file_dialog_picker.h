#pragma once

#include <memory>

#include "platform/file_picker.h"
#include "platform/provider_container.h"

// The desktop's file picker: Qt's own open dialog over the active window, in the documents
// folder. The dialog does not block the window's event loop: the pick waits for it to close.
class FileDialogPicker : public FilePicker {
 public:
  QCoro::Task<std::optional<QString>> pickFile(QString title, QString filter) override;
};

inline const Provider<FilePicker> filePickerProvider{
    "filePickerProvider", [](ProviderContainer&) { return std::make_shared<FileDialogPicker>(); }};
