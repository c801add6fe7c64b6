#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <optional>
#include <vector>

#include "widgets/search_from_top.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

// The search sheet of a dropdown, over type-erased items. Every change of the query runs the
// search at once; an answer is shown only while its query is the newest one asked, so a slow
// answer to an older query never replaces a newer one. A failed search keeps the list.
class SearchSheet : public QWidget {
  Q_OBJECT
 public:
  using Search = std::function<QCoro::Task<std::vector<std::any>>(QString)>;
  using Label = std::function<QString(const std::any&)>;
  using Select = std::function<void(const std::any&)>;

  SearchSheet(const QString& hint, Search search, Label itemLabel, Select onSelected, QWidget* parent = nullptr);

  bool isLoading() const { return loading_; }
  const std::vector<std::any>& results() const { return results_; }
  // Closes the sheet, then hands the item at `row` to the dropdown's owner.
  void choose(int row);

  // From the query field: Down moves into the results, Enter takes the highlighted result (the
  // first when none is).
  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<> search(QString query);
  void render();

  Search search_;
  Label itemLabel_;
  Select onSelected_;
  QLineEdit* query_;
  QStackedWidget* area_;
  QListWidget* list_;
  std::vector<std::any> results_;
  SearchFromTop fromTop_{nullptr};
  bool loading_ = false;
  quint64 latest_ = 0;
};

// The field of a searchable dropdown; the typed face is SearchableDropdown<T> below.
class SearchableDropdownBase : public QWidget {
  Q_OBJECT
 public:
  QString hint() const { return hint_; }
  std::optional<QString> selectedLabel() const { return selectedLabel_; }
  // The owner keeps the selection and passes its label back here.
  void setSelectedLabel(std::optional<QString> label);
  // Opens the search sheet (a dialog on a wide window, a bottom sheet otherwise); nothing waits
  // for it.
  void openSheet();

 protected:
  SearchableDropdownBase(QString hint, std::optional<QString> selectedLabel, QWidget* icon, SearchSheet::Search search,
                         SearchSheet::Label itemLabel, SearchSheet::Select onSelected, QWidget* parent);
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void relabel();

  QString hint_;
  std::optional<QString> selectedLabel_;
  SearchSheet::Search search_;
  SearchSheet::Label itemLabel_;
  SearchSheet::Select onSelected_;
  QLabel* text_;
};

template <class T>
struct SearchableDropdownOptions {
  QString hint;                                          // shown while nothing is selected
  std::optional<QString> selectedLabel{};                // the label of the owner's selection
  std::function<QCoro::Task<QList<T>>(QString)> search;  // a free/member coroutine, not a coroutine lambda
  std::function<QString(const T&)> itemLabel;
  std::function<void(const T&)> onSelected;
  QWidget* icon = nullptr;  // shown at the field's start (taken over)
};

namespace searchable_dropdown_detail {
template <class T>
QCoro::Task<std::vector<std::any>> erasedSearch(std::function<QCoro::Task<QList<T>>(QString)> search, QString query) {
  auto searching = search(std::move(query));
  QList<T> items = co_await std::move(searching);
  std::vector<std::any> erased;
  erased.reserve(items.size());
  for (auto& item : items) erased.emplace_back(std::move(item));
  co_return erased;
}
}  // namespace searchable_dropdown_detail

// A field that opens a search sheet; the search runs through the owner's function.
template <class T>
class SearchableDropdown : public SearchableDropdownBase {
 public:
  explicit SearchableDropdown(SearchableDropdownOptions<T> options, QWidget* parent = nullptr)
      : SearchableDropdownBase(
            std::move(options.hint), std::move(options.selectedLabel), options.icon,
            [search = options.search](QString query) {
              return searchable_dropdown_detail::erasedSearch<T>(search, std::move(query));
            },
            [label = options.itemLabel](const std::any& item) { return label(std::any_cast<const T&>(item)); },
            [select = options.onSelected](const std::any& item) { select(std::any_cast<const T&>(item)); }, parent) {}
};
