#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "widgets/app_bottom_sheet_content.h"

class QPushButton;

struct ConfirmationSheetOptions {
  QString title;
  QString message;  // shown as plain text
  QString confirmLabel;
  std::optional<QString> cancelLabel{};  // "Cancel" / "Ghairi" when not given
  bool isDestructive = false;            // the confirm label in the error colour
};

// A yes/no question in a sheet: cancel, then confirm. Opened, the keyboard is on cancel.
class ConfirmationSheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  explicit ConfirmationSheet(ConfirmationSheetOptions options, QWidget* parent = nullptr);

  // Opens the sheet over the window of `context`; true only when confirm was pressed (cancel,
  // barrier, drag and Esc all give false).
  static QCoro::Task<bool> show(QWidget* context, ConfirmationSheetOptions options);
  using QWidget::show;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPushButton* cancel_;
  QPushButton* confirm_;
};
