#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "models/service_models.h"
#include "widgets/page.h"
#include "widgets/search_from_top.h"

class LoadStates;
class ProviderContainer;
class QAction;
class QLineEdit;
class QPushButton;
class ServiceListView;
class ServicesNotifier;

// The business's active services with their default prices: a search, and a painted tile per
// service (read a page at a time as the list scrolls) that opens its form for a user who may
// manage services.
class ServicesListScreen : public Page {
  Q_OBJECT
 public:
  explicit ServicesListScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The glyph that stands for a service (the empty list, the catalog's "New Service" option).
  static QString serviceIcon() { return QStringLiteral("build"); }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  // The list runs to the page's bottom and keeps the room as its own end, scrolled with its rows.
  void keepBottomClear(int pixels) override;

 private:
  void relabel();
  void search(const QString& text);
  void render();
  void arrange();
  bool canManage() const;
  void openForm(std::optional<Service> service);
  QCoro::Task<> pullRefresh();

  ServicesNotifier& services_;

  QWidget* topRow_;
  QLineEdit* search_;
  QAction* clearSearch_;
  QPushButton* newButton_;
  LoadStates* states_;
  ServiceListView* list_;
  SearchFromTop fromTop_{nullptr};
};
