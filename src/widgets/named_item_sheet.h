#pragma once

// The sheet that makes a record from one name (a product category, an expense category): the
// name is refused without a request when it is blank or names one of `existing` in any letter
// case; the request's failure shows under the field; the sheet closes with the record made.
//
//   NamedItemSheetSpec spec{.objectName = QStringLiteral("newCategorySheet"), .texts = categoryTexts};
//   auto opening = showNamedItemSheet<Category>(this, spec, existingNames, create);
//   std::optional<Category> made = co_await std::move(opening);

#include <QCoro/QCoroTask>
#include <QStringList>

#include <any>
#include <functional>
#include <optional>

#include "widgets/app_bottom_sheet.h"
#include "widgets/app_bottom_sheet_content.h"

class AppLocalizations;
class FormField;
class FormSubmitButton;
class QLabel;

struct NamedItemTexts {
  QString title{};
  QString subtitle{};  // none when empty
  QString caption{};   // over the field
  QString hint{};      // in the empty field
  QString submit{};
  QString required{};  // the blank name's error
  QString exists{};    // the taken name's error; "%1" is the name
};

struct NamedItemSheetSpec {
  QString objectName;  // of the sheet
  std::function<NamedItemTexts(const AppLocalizations&)> texts;
  QString panelName = QStringLiteral("appBottomSheet");
  // How the sheet is shown (see AppBottomSheetOptions).
  OverlayPresentation presentation = OverlayPresentation::adaptive;
  int cornerRadius = 24;
};

class NamedItemSheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  using Create = std::function<QCoro::Task<std::any>(QString name)>;

  // The field is "newCategoryName", its error "newCategoryError", the button "newCategorySubmit"
  // and the subtitle "newCategorySubtitle", whatever the sheet is named.
  NamedItemSheet(NamedItemSheetSpec spec, QStringList existing, Create create, QWidget* parent = nullptr);

  QString errorText() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void submit();
  QCoro::Task<> run(QString name);
  void setError(const QString& error);

  NamedItemSheetSpec spec_;
  QStringList existing_;
  Create create_;
  bool saving_ = false;
  QLabel* subtitle_;
  FormField* name_;
  FormSubmitButton* button_;
};

namespace named_item_detail {
template <class T>
QCoro::Task<std::any> made(std::function<QCoro::Task<T>(QString)> create, QString name) {
  auto making = create(std::move(name));
  T record = co_await std::move(making);
  co_return std::any(std::move(record));
}
}  // namespace named_item_detail

// Opens the sheet over the window of `context`; completes with the record made, or nothing when
// the sheet was dismissed.
template <class T>
QCoro::Task<std::optional<T>> showNamedItemSheet(QWidget* context, NamedItemSheetSpec spec, QStringList existing,
                                                 std::function<QCoro::Task<T>(QString)> create) {
  NamedItemSheet::Create erased = [create = std::move(create)](QString name) {
    return named_item_detail::made<T>(create, std::move(name));
  };
  AppBottomSheetOptions options;
  options.objectName = spec.panelName;
  options.presentation = spec.presentation;
  options.cornerRadius = spec.cornerRadius;
  auto* sheet = new NamedItemSheet(std::move(spec), std::move(existing), std::move(erased));
  auto opened = showAppBottomSheet<T>(context, sheet, std::move(options));
  std::optional<T> record = co_await std::move(opened);
  co_return record;
}
