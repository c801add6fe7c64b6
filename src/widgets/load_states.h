#pragma once

#include <QStackedWidget>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "widgets/message_view.h"

// What a list's state says about its load, whatever notifier it comes from.
struct LoadView {
  bool loading = false;
  std::optional<QString> error = {};  // the text of the load's failure
  bool empty = false;                 // nothing to show
  bool filtered = false;              // empty only because of a search or filter
};

// The one way a list page shows its load: a skeleton while it loads, the empty view when there
// is nothing, the error view (with Retry) when the load failed, and the page's content otherwise.
// A loading state wins over a failure, a failure over an empty list. Without an error view a
// failure shows what is there (the empty view or the content); with `keepsContent`, rows shown
// stay while a reload runs and after it fails. A list emptied by a search or filter shows the
// no-match view when it has one.
//
//   states_ = new LoadStates({.name = "invoiceBody", .loading = skeleton, .empty = MessageView::Options{...},
//                             .error = MessageView::Options{...}}, listArea, this);
//   connect(states_, &LoadStates::retryPressed, this, &InvoiceListScreen::reload);
//   states_->showLoad({.loading = s.loading, .error = s.errorText, .empty = s.invoices.isEmpty()});
class LoadStates : public QStackedWidget {
  Q_OBJECT
 public:
  enum class Shown { loading, error, empty, noMatch, content };

  struct Options {
    QString name;
    QWidget* loading = nullptr;                        // the skeleton (the stack takes it); none: a list's shimmer
    std::optional<MessageView::Options> empty = {};    // none: nothing to show is a blank page
    std::optional<MessageView::Options> noMatch = {};  // none: a filtered list shows the empty view
    std::optional<MessageView::Options> error = {};    // none: a failure is shown elsewhere (a toast)
    bool errorInTitle = false;                         // the failure's text as the error view's title
    bool keepsContent = false;
    // Given: the empty view scrolls and a pull on it runs this (a coroutine, not a coroutine
    // lambda), as a pull on the list does. Its parts are "<empty name>Scroll" and "<empty name>Pull".
    std::function<QCoro::Task<>()> pullEmpty = {};
  };

  // The stack takes `content`.
  LoadStates(Options options, QWidget* content, QWidget* parent = nullptr);

  void showLoad(const LoadView& view);
  Shown shown() const { return shown_; }

  QWidget* loadingView() const { return loading_; }
  MessageView* emptyView() const { return empty_; }      // null without one
  MessageView* errorView() const { return error_; }      // null without one
  MessageView* noMatchView() const { return noMatch_; }  // null without one
  QWidget* content() const { return content_; }

 signals:
  // The error view's Retry.
  void retryPressed();

 private:
  QWidget* pageOf(Shown shown) const;
  void showErrorText();

  QWidget* loading_;
  MessageView* empty_ = nullptr;
  QWidget* emptyPage_;  // the empty view, what it scrolls in, or a blank page
  MessageView* error_ = nullptr;
  MessageView* noMatch_ = nullptr;
  QWidget* content_;
  bool errorInTitle_;
  bool keepsContent_;
  Shown shown_ = Shown::loading;
  QString errorText_;  // the failure's text as the notifier keeps it
};
