#pragma once

// The AI suggestions sheet's state and server calls: the categories to put suggested products in,
// the suggestions themselves, the chips picked, and the run that creates the picked ones.
//
//   std::shared_ptr<AiSuggestNotifier> ai = container.read(aiSuggestProvider, QStringLiteral("products"));  // held by the sheet
//   detach(ai->start(), "AI suggestions");          // categories first for products; never throws
//   ai->toggle(2);                                  // picks or unpicks a suggestion
//   AiSuggestAddOutcome done = co_await ai->addSelected();
//
// Each service comes from its provider over the container's one client. The keys of adds whose
// answer was lost are the container's (aiSuggestRetriesProvider): the same suggestion added again,
// from this sheet or a new one, is stored once.

#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include "models/inventory_models.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "services/onboarding_service.h"

class AccountingRepository;
class AiSuggestRetries;
class CategoryCreator;
class DashboardNotifier;
class ExpenseService;
class InventoryRepository;
class InventoryService;
class SetupChecklistNotifier;

struct AiSuggestState {
  bool loading = false;
  std::optional<QString> errorCode;
  bool adding = false;
  QList<AISuggestion> suggestions;
  QList<int> selected;  // positions in `suggestions`, in the order they were selected
  QList<Category> categories;
  std::optional<Category> pickedCategory;
  bool loadingCategories = false;
  int suggestionsVersion = 0;  // bumped each time a fetch replaces `suggestions`
};

// How an add run ended: how many were made, and the text of the first failure.
struct AiSuggestAddOutcome {
  int created = 0;
  std::optional<QString> firstFailure;
};

class AiSuggestNotifier : public StateNotifier<AiSuggestState> {
  Q_OBJECT
 public:
  struct Collaborators {
    std::shared_ptr<OnboardingService> onboarding;
    std::shared_ptr<InventoryService> inventory;
    std::shared_ptr<ExpenseService> expenses;
    std::shared_ptr<CategoryCreator> categories;
    std::shared_ptr<AiSuggestRetries> retries;
    // Where each created entry's answer is stored (product categories: by CategoryCreator).
    std::shared_ptr<InventoryRepository> products;
    std::shared_ptr<AccountingRepository> accounting;
    SetupChecklistNotifier* checklist;
    DashboardNotifier* dashboard;
  };

  // `type`: "products", "product_categories" or "expense_categories".
  AiSuggestNotifier(QString type, Collaborators with, QObject* parent = nullptr);

  const QString& type() const { return type_; }
  // Products wait for a category to go in.
  bool needsCategoryPick() const;

  // The first load: the categories for products, else the suggestions. Never throws.
  QCoro::Task<> start();
  // Reads the server's product categories; a failed read leaves the list empty. Never throws.
  QCoro::Task<> loadCategories();
  // Asks the server for suggestions (for products, in the picked category). Any failure reads as
  // the service being down ("ai_unavailable"). Never throws.
  QCoro::Task<> fetchSuggestions();
  // Picks the category for products and asks for suggestions in it; nothing once one is picked.
  QCoro::Task<> pickCategory(int index);
  // Selects or unselects the suggestion at `index`.
  void toggle(int index);

  // Creates the selected suggestions on the server one after another (taken when the run starts).
  // After any was made: a sync pass for catalog entries (nothing is written locally), then the
  // setup checklist and the dashboard are read again. Runs to its end even when the notifier goes
  // meanwhile. Never throws: failures are counted in the outcome.
  QCoro::Task<AiSuggestAddOutcome> addSelected();

  // "SUGAR-1KG-" and the last five digits of the clock's milliseconds for "Sugar 1kg"; "SKU-" and
  // the digits for a name without a Latin letter or digit.
  static QString suggestSku(const QString& name);
  // What an add run shows of a failure: a service's own text after "Exception: ", else the
  // failure's user text.
  static QString failureText(std::exception_ptr failure);

 private:
  QString type_;
  Collaborators with_;
};

// A notifier for one opening of the sheet, over the container's services and kept keys.
std::shared_ptr<AiSuggestNotifier> makeAiSuggestNotifier(ProviderContainer& c, QString type);
// One per open sheet, by the kind it suggests; a sheet opened again starts afresh.
inline const ScopedFamilyProvider<AiSuggestNotifier, QString> aiSuggestProvider{
    "aiSuggestProvider", [](ProviderContainer& c, const QString& type) { return makeAiSuggestNotifier(c, type); }};
