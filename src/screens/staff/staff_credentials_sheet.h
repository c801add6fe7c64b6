#pragma once

#include <QString>
#include <QWidget>

#include "widgets/app_bottom_sheet_content.h"

class QLabel;
class QPushButton;
class QToolButton;

// A label, a value in large bold type and a copy button, enabled only for a value. Copying puts
// the value on the clipboard and says so in a toast.
class CredentialRow : public QWidget {
  Q_OBJECT
 public:
  CredentialRow(const QString& objectName, const QString& value, QWidget* parent = nullptr);
  ~CredentialRow() override;

  void setLabel(const QString& label);
  QString value() const { return value_; }
  QToolButton* copyButton() const { return copy_; }

 private:
  void copy();

  QString value_;
  QLabel* label_;
  QLabel* valueLabel_;
  QToolButton* copy_;
};

// The one-time credentials of a new member: the staff ID and the temporary password, each with
// a copy button, and "Done". The password lives only in this sheet: it is dropped when the sheet
// closes.
class StaffCredentialsSheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  StaffCredentialsSheet(const QString& staffId, const QString& temporaryPassword, QWidget* parent = nullptr);

 private:
  QLabel* text_;
  CredentialRow* staffId_;
  CredentialRow* password_;
  QPushButton* done_;
};
