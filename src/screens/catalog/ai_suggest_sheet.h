#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

#include "models/inventory_models.h"
#include "services/onboarding_service.h"

class AppIcon;
class FilterChip;
class FormSubmitButton;
class ProviderContainer;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// Asks the server's AI for products, product categories or expense categories that fit the
// business, shows them as chips, and creates the selected ones on the server one after another.
// Products first need a category to go in, picked from the server's list. Nothing is written
// locally: after a run that made products or product categories a sync pass brings them in.
class AiSuggestSheet : public QWidget {
  Q_OBJECT
 public:
  // `type`: "products", "product_categories" or "expense_categories".
  AiSuggestSheet(ProviderContainer& container, QString type, QWidget* parent = nullptr);

  // Opens the sheet as a bottom sheet over the window of `context` (70 % of its height, dragged
  // between 40 % and 95 %) and completes when it closes.
  static QCoro::Task<> open(QWidget* context, ProviderContainer& container, QString type);

  // "SUGAR-1KG-" and the last five digits of the clock's milliseconds for "Sugar 1kg"; "SKU-" and
  // the digits for a name without a Latin letter or digit.
  static QString suggestSku(const QString& name);
  // What an add run shows of a failure: a service's own text after "Exception: ", else the
  // failure's user text.
  static QString failureText(std::exception_ptr failure);

  struct State {
    bool loading = false;
    std::optional<QString> errorCode;
    bool adding = false;
    QList<AISuggestion> suggestions;
    QList<int> selected;  // positions in `suggestions`, in the order they were selected
    QList<Category> categories;
    std::optional<Category> pickedCategory;
    bool loadingCategories = false;
  };
  const State& state() const { return state_; }
  QString type() const { return type_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum class BodyCase { loadingCategories, categories, noCategories, loading, error, suggestions, empty };

  bool needsCategoryPick() const;
  QString sheetTitle() const;
  BodyCase bodyCase() const;
  void render();
  void rebuildBody();
  void updateChips();
  void pickCategory(int index);
  void toggle(int index);
  void retry();
  void add();

  QCoro::Task<> loadCategoriesForProducts();
  QCoro::Task<> fetchSuggestions();
  QCoro::Task<> addSelected();

  ProviderContainer& container_;
  QString type_;
  State state_;
  bool started_ = false;
  bool running_ = false;        // an add run is under way, until the sheet closes
  int suggestionsVersion_ = 0;  // bumped when `suggestions` is replaced
  std::optional<BodyCase> builtCase_;
  int builtVersion_ = -1;
  bool relabelNeeded_ = false;

  AppIcon* icon_;
  QLabel* title_;
  QLabel* subtitle_;
  QScrollArea* scroll_;
  QWidget* content_ = nullptr;
  QList<FilterChip*> chips_;
  FormSubmitButton* addButton_;
};
