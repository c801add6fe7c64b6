#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "providers/ai_suggest_provider.h"

class AppIcon;
class FilterChip;
class FormSubmitButton;
class ProviderContainer;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// Shows the server's AI suggestions of products, product categories or expense categories that
// fit the business as chips, and has the selected ones created (AiSuggestNotifier does the calls).
// Products first need a category to go in, picked from the server's list.
class AiSuggestSheet : public QWidget {
  Q_OBJECT
 public:
  // `type`: "products", "product_categories" or "expense_categories".
  AiSuggestSheet(ProviderContainer& container, QString type, QWidget* parent = nullptr);

  // Opens the sheet as a bottom sheet over the window of `context` (70 % of its height, dragged
  // between 40 % and 95 %) and completes when it closes.
  static QCoro::Task<> open(QWidget* context, ProviderContainer& container, QString type);

  using State = AiSuggestState;
  const State& state() const { return notifier_->state(); }
  QString type() const { return notifier_->type(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum class BodyCase { loadingCategories, categories, noCategories, loading, error, suggestions, empty };

  QString sheetTitle() const;
  BodyCase bodyCase() const;
  void render();
  void rebuildBody();
  void updateChips();
  void pickCategory(int index);
  void toggle(int index);
  void retry();
  void add();

  QCoro::Task<> addSelected();

  std::shared_ptr<AiSuggestNotifier> notifier_;
  bool started_ = false;
  bool running_ = false;  // an add run is under way, until the sheet closes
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
