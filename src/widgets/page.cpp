#include "widgets/page.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "router/back_handler.h"
#include "router/router_provider.h"
#include "theme/theme_controller.h"
#include "widgets/busy_spinner.h"
#include "widgets/dismiss_keyboard_on_tap.h"
#include "widgets/elided_label.h"
#include "widgets/floating_action_button.h"
#include "widgets/page_app_bar.h"
#include "widgets/responsive_body.h"
#include "widgets/routed_page.h"

namespace {
constexpr int kGap = 16;  // around the body's items and between them
}

Page::Page(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
  const QString& name = options_.name;
  setObjectName(name + QStringLiteral("Screen"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  if (options_.hasAppBar) {
    bar_ = new PageAppBar(
        [this] {
          // A page that handles back requests is asked first, as for the back keys.
          if (auto* handler = dynamic_cast<BackHandler*>(this); handler && handler->handleBack()) return;
          onBack();
        },
        this);
    bar_->setObjectName(name + QStringLiteral("AppBar"));
    backButton()->setObjectName(name + QStringLiteral("Back"));
    titleLabel()->setObjectName(name + QStringLiteral("Title"));
    bar_->setBackVisible(options_.alwaysShowsBack);
    busy_ = new BusySpinner(18, 2, bar_);
    busy_->setObjectName(name + QStringLiteral("Busy"));
    busy_->setFixedSize(18, 18);
    busy_->hide();
    bar_->addAction(busy_);
    root->addWidget(bar_);
  }

  bodyHost_ = new QWidget(this);
  auto* hostLayout = new QVBoxLayout(bodyHost_);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  hostLayout->setSpacing(0);
  root->addWidget(bodyHost_, 1);
  if (!options_.scrolls) return;

  auto* column = new QWidget;
  column->setObjectName(name + QStringLiteral("Body"));
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(kGap, kGap, kGap, kGap);
  column_->setSpacing(kGap);
  scroll_ = new QScrollArea(bodyHost_);
  scroll_->setObjectName(name + QStringLiteral("Scroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  QWidget* inner = options_.dismissesKeyboard ? static_cast<QWidget*>(new DismissKeyboardOnTap(column)) : column;
  auto* responsive = new ResponsiveContent(inner, options_.maxWidth);
  responsive->setAutoFillBackground(false);
  scroll_->setWidget(responsive);
  hostLayout->addWidget(scroll_);
}

void Page::setTitle(const QString& title) {
  if (bar_) bar_->setTitle(title);
}

QString Page::title() const { return bar_ ? bar_->title() : QString(); }

void Page::addAction(QWidget* action) {
  if (bar_) bar_->addAction(action);
}

void Page::addLeading(QWidget* widget) {
  if (bar_) bar_->addLeading(widget);
}

QToolButton* Page::addIconAction(const QString& icon, const QString& objectName) {
  QToolButton* button = makeAppBarIconButton(icon, objectName, bar_ ? static_cast<QWidget*>(bar_) : this);
  addAction(button);
  return button;
}

void Page::setBusy(bool busy) {
  if (busy_) busy_->setVisible(busy);
}

bool Page::isBusy() const { return busy_ && !busy_->isHidden(); }

void Page::setContent(QWidget* content) {
  if (content_) content_->deleteLater();
  if (!options_.scrollsAsOneWhenLow) {
    content_ = new ResponsiveBody(content, options_.maxWidth, bodyHost_);
    bodyHost_->layout()->addWidget(content_);
    return;
  }
  // The content fills the page and its list scrolls itself. Around it an outer scroll area that
  // only scrolls on a low window: where the fixed part over the list (titles, figures, search,
  // chips) would leave the list less than half the page, the page scrolls as one, first the
  // fixed part away, then the list.
  auto* outer = new QScrollArea(bodyHost_);
  outer->setObjectName(options_.name + QStringLiteral("PageScroll"));
  outer->setWidgetResizable(true);
  outer->setFrameShape(QFrame::NoFrame);
  outer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // It scrolls by the wheel (past either end of the list) and follows the keyboard, but draws no
  // bar of its own: beside the list's, a second bar read as two lists.
  outer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->setFocusPolicy(Qt::NoFocus);  // a frame, not a Tab stop: the keyboard goes to what it holds
  outer->viewport()->setAutoFillBackground(false);
  auto* body = new ResponsiveBody(content, options_.maxWidth);
  body->setAutoFillBackground(false);
  outer->setWidget(body);
  body->installEventFilter(this);
  outer->viewport()->installEventFilter(this);
  content_ = outer;
  bodyHost_->layout()->addWidget(outer);
}

namespace {

// Gives the content of `outer` the height at which its list takes the whole page once the fixed
// part has scrolled away, on a window too low for both; none otherwise.
void fitContentToLowWindow(QScrollArea* outer) {
  QWidget* body = outer ? outer->widget() : nullptr;
  if (!body) return;
  // The list: the tallest area in the content that scrolls up and down.
  QAbstractScrollArea* list = nullptr;
  for (QAbstractScrollArea* area : body->findChildren<QAbstractScrollArea*>()) {
    if (area->isHidden() || !area->isVisibleTo(body) || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
      continue;
    if (!list || area->height() > list->height()) list = area;
  }
  int minimum = 0;
  const int view = outer->viewport()->height();
  if (list && view > 0) {
    const int fixed = body->height() - list->height();
    if (fixed > view / 2) minimum = fixed + view;
  }
  if (body->minimumHeight() != minimum) body->setMinimumHeight(minimum);
}

// On a page that scrolls as one, the current row of a list stays in sight as the keyboard moves
// it: the list scrolls itself to the row, and the outer area follows so that the row shows in the
// page too. Each list is followed once.
void followCurrentRows(QScrollArea* outer) {
  QWidget* body = outer ? outer->widget() : nullptr;
  if (!body) return;
  for (QAbstractItemView* view : body->findChildren<QAbstractItemView*>()) {
    QItemSelectionModel* selection = view->selectionModel();
    if (!selection || selection->property("followedByPage").toBool()) continue;
    selection->setProperty("followedByPage", true);
    QObject::connect(selection, &QItemSelectionModel::currentChanged, outer,
                     [o = QPointer<QScrollArea>(outer), v = QPointer<QAbstractItemView>(view)](const QModelIndex& current) {
                       if (!o || !v || !o->widget() || !current.isValid() || !v->hasFocus()) return;
                       const QRect row = v->visualRect(current).intersected(v->viewport()->rect());
                       if (row.isEmpty()) return;
                       const QPoint at = v->viewport()->mapTo(o->widget(), row.topLeft());
                       o->ensureVisible(at.x() + row.width() / 2, at.y() + row.height() / 2, row.width() / 2,
                                        row.height() / 2);
                     });
  }
}

}  // namespace

void Page::setFloatingButton(QPushButton* button) {
  if (floating_ && floating_ != button) floating_->deleteLater();
  floating_ = button;
  if (button) {
    button->setParent(this);
    // The room under the last item follows the button's showing and hiding.
    button->installEventFilter(this);
    button->show();
    button->raise();
    FloatingActionButton::placeInCorner(button);
  }
  updateClearance();
}

int Page::floatingButtonClearance() const {
  return floating_ && !floating_->isHidden() ? FloatingActionButton::kSize + FloatingActionButton::kMargin : 0;
}

void Page::setHostClearance(int pixels) {
  pixels = std::max(0, pixels);
  if (pixels == hostClearance_) return;
  hostClearance_ = pixels;
  updateClearance();
}

int Page::bottomClearance() const { return std::max(floatingButtonClearance(), hostClearance_); }

void Page::updateClearance() {
  const int clearance = bottomClearance();
  if (clearance == keptClear_) return;
  keptClear_ = clearance;
  keepBottomClear(clearance);
}

void Page::keepBottomClear(int pixels) {
  if (column_) {
    QMargins margins = column_->contentsMargins();
    margins.setBottom(kGap + pixels);
    column_->setContentsMargins(margins);
  } else if (bodyHost_) {
    bodyHost_->layout()->setContentsMargins(0, 0, 0, pixels);
  }
}

bool Page::eventFilter(QObject* watched, QEvent* event) {
  if (watched == floating_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
    updateClearance();
  if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
    auto* outer = qobject_cast<QScrollArea*>(content_.data());
    if (outer && (watched == outer->widget() || watched == outer->viewport()))
      QTimer::singleShot(0, outer, [outer] {
        fitContentToLowWindow(outer);
        followCurrentRows(outer);
      });
  }
  return QWidget::eventFilter(watched, event);
}

void Page::leave() { RoutedPage::close(container_, this); }

bool Page::isStillShown() const { return RoutedPage::isShown(container_, this); }

QWidget* Page::appBar() const { return bar_; }

QToolButton* Page::backButton() const { return bar_ ? bar_->backButton() : nullptr; }

ElidedLabel* Page::titleLabel() const { return bar_ ? bar_->titleLabel() : nullptr; }

void Page::updateBack() {
  if (!bar_) return;
  bool canGoBack = options_.alwaysShowsBack;
  if (!canGoBack && container_.isCreated(routerProvider) && RoutedPage::isOnStack(container_, this))
    canGoBack = container_.read(routerProvider).canPop();
  bar_->setBackVisible(canGoBack);
}

void Page::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateBack();
  if (floating_) {
    floating_->raise();
    FloatingActionButton::placeInCorner(floating_);
  }
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the first frame: the page paints before its first load starts.
  QTimer::singleShot(0, this, [this] { onFirstShow(); });
}

void Page::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), appBackground(this)); }

void Page::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (floating_) FloatingActionButton::placeInCorner(floating_);
}
