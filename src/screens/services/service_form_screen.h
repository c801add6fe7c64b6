#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "models/service_models.h"
#include "utils/ordered_json.h"

class FormSubmitButton;
class PageAppBar;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QToolButton;
class SectionCard;
class ServiceActiveToggle;

// Creates a service, or edits or archives the one it is given; closes itself after a save or
// an archive. A full page pushed over the current one, outside the route table.
class ServiceFormScreen : public QWidget {
  Q_OBJECT
 public:
  ServiceFormScreen(ProviderContainer& container, std::optional<Service> service = std::nullopt,
                    QWidget* parent = nullptr);

  // Pushes the form for `service` (none: a new service) on the router's navigator. Only a user
  // who may manage services gets it; for anyone else nothing opens.
  static void open(ProviderContainer& container, std::optional<Service> service = std::nullopt);

  bool isEditing() const { return service_.has_value(); }
  bool isSaving() const { return saving_; }
  // Validates the fields and, when they hold, saves (as the submit button does).
  void submit();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void start();
  void relabel();
  void renderSaving();
  bool validate();
  OrderedJsonObject requestMap() const;
  // The session still holds the key; otherwise the form leaves without writing anything.
  bool stillAllowed();
  QCoro::Task<> save();
  QCoro::Task<> confirmArchive();
  void leave();
  void goBack();

  ProviderContainer& container_;
  std::optional<Service> service_;
  bool isActive_ = true;
  bool saving_ = false;
  bool started_ = false;

  PageAppBar* appBar_;
  QToolButton* archive_;
  SectionCard* card_;
  QLabel* nameLabel_;
  QLineEdit* nameEdit_;
  QLabel* nameError_;
  QLabel* priceLabel_;
  QLineEdit* priceEdit_;
  QLabel* priceHelp_;
  QLabel* priceError_;
  ServiceActiveToggle* active_;
  FormSubmitButton* submit_;
};
