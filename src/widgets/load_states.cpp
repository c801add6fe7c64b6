#include "widgets/load_states.h"

#include <QScrollArea>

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
  const QString emptyName = options.empty.name;
  empty_ = new MessageView(std::move(options.empty));
  emptyPage_ = empty_;
  if (options.pullEmpty) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(emptyName + QStringLiteral("Scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    empty_->setAutoFillBackground(false);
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
  setCurrentWidget(loading_);
}

void LoadStates::showLoad(const LoadView& view) {
  const bool kept = keepsContent_ && !view.empty;
  if (view.loading && !kept)
    shown_ = Shown::loading;
  else if (view.error && error_ && !kept)
    shown_ = Shown::error;
  else
    shown_ = !view.empty ? Shown::content : view.filtered && noMatch_ ? Shown::noMatch : Shown::empty;

  if (shown_ == Shown::error) {
    if (errorInTitle_)
      error_->setTitle(*view.error);
    else
      error_->setText(*view.error);
  }
  switch (shown_) {
    case Shown::loading:
      setCurrentWidget(loading_);
      break;
    case Shown::error:
      setCurrentWidget(error_);
      break;
    case Shown::empty:
      setCurrentWidget(emptyPage_);
      break;
    case Shown::noMatch:
      setCurrentWidget(noMatch_);
      break;
    case Shown::content:
      setCurrentWidget(content_);
      break;
  }
}
