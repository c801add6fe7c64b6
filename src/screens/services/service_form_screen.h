#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

#include "models/service_models.h"
#include "utils/ordered_json.h"
#include "widgets/page.h"

class ActionBusy;
class FormField;
class FormSubmitButton;
class NumberField;
class QLabel;
class QToolButton;
class SectionCard;
class ServiceActiveToggle;

// Creates a service, or edits or archives the one it is given; leaves after a save or an
// archive. Opened on the routes "/services/new" and "/services/:id/edit" (the service handed
// along with the navigation).
class ServiceFormScreen : public Page {
  Q_OBJECT
 public:
  ServiceFormScreen(ProviderContainer& container, std::optional<Service> service = std::nullopt,
                    QWidget* parent = nullptr);

  // Opens the form's route for `service` (none: a new service). Only a user who may manage
  // services gets it; for anyone else nothing opens.
  static void open(ProviderContainer& container, std::optional<Service> service = std::nullopt);

  bool isEditing() const { return service_.has_value(); }
  bool isSaving() const;
  // Validates the fields and, when they hold, saves (as the submit button does).
  void submit();

 protected:
  void onFirstShow() override;

 private:
  void relabel();
  bool validate();
  OrderedJsonObject requestMap() const;
  // The session still holds the key; otherwise the form leaves without writing anything.
  bool stillAllowed();
  ActionBusy busy();
  QCoro::Task<> confirmArchive();

  std::optional<Service> service_;
  bool isActive_ = true;

  QToolButton* archive_;
  SectionCard* card_;
  FormField* name_;
  NumberField* price_;
  QLabel* priceHelp_;
  ServiceActiveToggle* active_;
  FormSubmitButton* submit_;
};
