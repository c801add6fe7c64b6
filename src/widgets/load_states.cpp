/*
 * Holds a list page's possible pages in a stack: a skeleton, an optional error view, the empty
 * page, an optional no-match view, and the content. `showLoad` picks one of them from a
 * `LoadView`. When the error page is chosen, `showLoad` stores the failure text and
 * `showErrorText` writes it into the error view. `showErrorText` runs again on each language
 * change, so the text follows the language in force. The stack starts on the skeleton.
 */
#include "widgets/load_states.h"

#include <QScrollArea>

#include "l10n/app_localizations.h"
#include "l10n/own_failure_text.h"
#include "l10n/relabel_on_language_change.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/shimmer.h"

LoadStates::LoadStates(Options options, QWidget* content, QWidget* parent)
    : QStackedWidget(parent),
      loading_(options.loading ? options.loading : new ShimmerListBody(8)),
      content_(content),
      errorInTitle_(options.errorInTitle),
      keepsContent_(options.keepsContent) {
  setObjectName(options.name);
  addWidget(loading_);
  if (options.error) {
    error_ = new MessageView(std::move(*options.error), this);
    connect(error_, &MessageView::actionPressed, this, &LoadStates::retryPressed);
    addWidget(error_);
  }
  // Without empty options a bare widget is the empty page, so `empty_` stays null while
  // `emptyPage_` is set.
  if (!options.empty) {
    emptyPage_ = new QWidget;
  } else if (!options.pullEmpty) {
    emptyPage_ = empty_ = new MessageView(std::move(*options.empty));
  } else {
    const QString emptyName = options.empty->name;
    empty_ = new MessageView(std::move(*options.empty));
    empty_->setAutoFillBackground(false);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(emptyName + QStringLiteral("Scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(empty_);
    emptyPage_ = new PullToRefreshArea(scroll, std::move(options.pullEmpty));
    emptyPage_->setObjectName(emptyName + QStringLiteral("Pull"));
  }
  addWidget(emptyPage_);
  if (options.noMatch) {
    noMatch_ = new MessageView(std::move(*options.noMatch), this);
    addWidget(noMatch_);
  }
  addWidget(content_);
  showLoad({.loading = true});
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { showErrorText(); });
}

void LoadStates::showErrorText() {
  // Only the shown error view is updated; the next time the error page is chosen, the text is
  // written anew.
  if (shown_ != Shown::error) return;
  // The app's own failure texts (an answer that does not read) in the language in force.
  const QString text = ownFailureText(AppLocalizations::of(this), errorText_);
  if (errorInTitle_)
    error_->setTitle(text);
  else
    error_->setText(text);
}

void LoadStates::showLoad(const LoadView& view) {
  // With `keepsContent`, rows on screen outrank loading and failure: {loading, not empty} shows
  // the content, while {loading, empty} still shows the skeleton.
  const bool kept = keepsContent_ && !view.empty;
  if (view.loading && !kept)
    shown_ = Shown::loading;
  else if (view.error && error_ && !kept)
    shown_ = Shown::error;
  else
    shown_ = !view.empty ? Shown::content : view.filtered && noMatch_ ? Shown::noMatch : Shown::empty;

  if (shown_ == Shown::error) {
    errorText_ = *view.error;
    showErrorText();
  }
  QWidget* shownPage = pageOf(shown_);
  // A message page claims its height only while shown: hidden, it would raise the stack's
  // minimum above what the shown page needs and make a low page scroll as one for nothing.
  for (QWidget* page : {static_cast<QWidget*>(error_), emptyPage_, static_cast<QWidget*>(noMatch_)})
    if (page)
      page->setSizePolicy(QSizePolicy::Preferred, page == shownPage ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  setCurrentWidget(shownPage);
}

QWidget* LoadStates::pageOf(Shown shown) const {
  switch (shown) {
    case Shown::loading:
      return loading_;
    case Shown::error:
      return error_;
    case Shown::empty:
      return emptyPage_;
    case Shown::noMatch:
      return noMatch_;
    case Shown::content:
      // Content has no case of its own here; it reaches the return below.
      break;
  }
  return content_;
}
