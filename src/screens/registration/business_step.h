/*
 * Declares the business step widget, built from the registration flow notifier and a callback that
 * moves the wizard on. The chosen type and region live in the widget as optionals, apart from the
 * pickers, until Continue writes them to the flow.
 */
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "providers/registration_flow_provider.h"

class AppLocalizations;
class BusinessTypeDropdown;
class FormField;
class QLabel;
class BusyButton;
class QPushButton;
class RegionDropdown;

// The wizard's third step: the business's name, type (with a description for "other") and region.
class BusinessStep : public QWidget {
  Q_OBJECT
 public:
  BusinessStep(RegistrationFlowNotifier& flow, std::function<void()> advance, QWidget* parent = nullptr);

  void focusFirstField();
  // What the pickers report.
  void pickType(const QString& type);
  void pickRegion(const QString& region);

 private:
  void next();
  bool validateName();
  void relabel(const AppLocalizations& l);

  RegistrationFlowNotifier& flow_;
  std::function<void()> advance_;
  std::optional<QString> type_;
  std::optional<QString> region_;
  // Becomes true on the first Continue; from then on name edits revalidate.
  bool autoValidate_ = false;

  QLabel* title_;
  QLabel* subtitle_;
  QLabel* nameLabel_;
  FormField* name_;
  QLabel* typeLabel_;
  BusinessTypeDropdown* typePicker_;
  FormField* typeOther_;
  QLabel* regionLabel_;
  RegionDropdown* regionPicker_;
  BusyButton* continue_;
};
