#pragma once

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

#include "models/accounting_models.h"
#include "utils/ordered_json.h"
#include "widgets/app_bottom_sheet_content.h"
#include "widgets/page.h"

class FormField;
class FormSubmitButton;
class LoadStates;
class NumberField;
class PullToRefreshArea;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TaxRateNotifier;
class ToggleSwitch;

// The business's active tax rates, each with an edit button, and the sheet that adds or changes
// one on the server. English only.
class TaxRateScreen : public Page {
  Q_OBJECT
 public:
  explicit TaxRateScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~TaxRateScreen() override;

  TaxRateNotifier& notifier() const { return *rates_; }
  // Opens the sheet for a new rate (none) or for `taxRate`.
  void openSheet(std::optional<TaxRate> taxRate = std::nullopt);

  // A rate as the cards and the sheet write it: at least one digit after the point (16 gives
  // "16.0", 7.25 "7.25").
  static QString rateText(double rate);

 protected:
  void onFirstShow() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void updateAddButtons();
  void reload();
  QCoro::Task<> refresh();
  QCoro::Task<> runSheet(std::optional<TaxRate> taxRate);

  std::shared_ptr<TaxRateNotifier> rates_;
  QPushButton* addButton_;
  QPushButton* fab_;
  LoadStates* body_;
  QScrollArea* listScroll_;
  QWidget* listColumn_;
  QVBoxLayout* cards_;
  PullToRefreshArea* pull_;
};

// Adds a tax rate (none given) or changes the one given: its name, its rate and whether it is the
// default. The active flag is sent as loaded (a new rate as active). Closes with true once saved;
// a failure shows as an error toast and keeps the sheet open with what was typed.
class TaxRateSheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  using Save = std::function<QCoro::Task<TaxRate>(OrderedJsonObject)>;

  TaxRateSheet(std::optional<TaxRate> taxRate, Save save, QWidget* parent = nullptr);

  // The message under the rate field for `text`, empty when it passes.
  static QString rateError(const QString& text);
  // The body sent for the sheet's fields; none while a field fails (its message shows).
  std::optional<OrderedJsonObject> validatedBody();
  void submit();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::optional<TaxRate> taxRate_;
  Save save_;
  bool active_ = true;
  FormField* name_;
  NumberField* rate_;
  ToggleSwitch* isDefault_;
  FormSubmitButton* button_;
};
