#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/provider_container.h"

class QEvent;
class QVBoxLayout;

// Catalog pages that the checklist opens outside the route table: the new-service form as a
// full page, and the AI suggestions sheet for a suggestion type ("products",
// "product_categories", "expense_categories"). The catalog supplies them; a hook left empty
// makes its row do nothing.
struct SetupChecklistPages {
  std::function<void(QWidget* context)> openNewService;
  std::function<void(QWidget* context, const QString& suggestionType)> openAiSuggestions;
};

inline const Provider<SetupChecklistPages> setupChecklistPagesProvider{
    "setupChecklistPagesProvider", [](ProviderContainer&) { return std::make_shared<SetupChecklistPages>(); }};

// The owner's setup checklist on the home tab: progress, one row per step leading to where the
// step is done, AI suggestions for the steps that can use them, and a dismiss button once every
// required step is done. Takes no space while the checklist should not show.
class SetupChecklistCard : public QWidget {
  Q_OBJECT
 public:
  explicit SetupChecklistCard(ProviderContainer& container, QWidget* parent = nullptr);

  // The step's title in the language of `context`; an unknown key is its own title.
  static QString titleFor(const QString& key, const QWidget* context);
  // The route a step's row opens; empty for the new service (a page outside the routes) and
  // for unknown keys.
  static QString routeFor(const QString& key);
  // "products", "product_categories" or "expense_categories"; empty for other keys.
  static QString suggestionTypeFor(const QString& key);

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

 private:
  void render();
  void runAction(const QString& key);
  void openAiSheet(const QString& key);
  void dismiss();

  ProviderContainer& container_;
  QVBoxLayout* layout_;
  bool rendering_ = false;
};
