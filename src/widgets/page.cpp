#include "widgets/page.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QItemSelectionModel>
#include <QPointer>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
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
#include "widgets/load_states.h"
#include "widgets/page_app_bar.h"
#include "widgets/responsive_body.h"
#include "widgets/routed_page.h"

namespace {
constexpr int kGap = 16;  // around the body's items and between them
// A window lower than this gives a page's list the whole window: the part over the list scrolls
// away with the page.
constexpr int kLowWindowHeight = 720;

// A page whose list scrolls itself, on a window too low for the fixed part over the list (titles,
// figures, search, chips) and a useful share of list, scrolls as one: its content is made as high
// as the fixed part plus the window, so once the fixed part has scrolled away the list has the
// whole window. The wheel and the keys over the list move the page first, then the list (down), and
// the list first, then the page (up); the keyboard's current row stays in sight.
//
// The form follows from the geometry as laid out, at once, whenever the window, the content or the
// list's part changes size: nothing waits for a timer or a first show.
class LowWindowScroll : public QObject {
 public:
  explicit LowWindowScroll(QScrollArea* outer) : QObject(outer), outer_(outer) {
    outer->viewport()->installEventFilter(this);
  }

  void watchBody(QWidget* body) {
    body_ = body;
    fit();
  }

  // Lays the content out for the window's height, now.
  void fit() {
    if (!body_ || fitting_) return;
    fitting_ = true;
    QWidget* region = listRegion();
    int minimum = 0;
    const int view = outer_->viewport()->height();
    // A page inside another page's content leaves the low-window form to the outer page.
    if (region && view > 0 && !insideAnotherPage()) {
      const int fixed = body_->height() - region->height();
      if (outer_->window()->height() < kLowWindowHeight || fixed > view / 2) minimum = fixed + view;
    }
    if (body_->minimumHeight() != minimum) body_->setMinimumHeight(minimum);
    fitting_ = false;
  }

  bool isLow() const { return body_ && body_->minimumHeight() > 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::Show:
      case QEvent::Hide:
        fit();
        break;
      case QEvent::Wheel:
        if (QAbstractScrollArea* list = listOfViewport(watched)) return wheel(list, static_cast<QWheelEvent*>(event));
        // Over the list's own margins as over its rows (Qt leaves a wheel there to the list's parent).
        if (auto* list = qobject_cast<QAbstractScrollArea*>(watched); list && lists_.contains(list)) {
          if (!wheel(list, static_cast<QWheelEvent*>(event))) QCoreApplication::sendEvent(list->verticalScrollBar(), event);
          return true;
        }
        break;
      case QEvent::KeyPress:
        if (auto* list = qobject_cast<QAbstractScrollArea*>(watched); list && lists_.contains(list))
          keyOnList(list, static_cast<QKeyEvent*>(event));
        break;
      case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (auto* list = qobject_cast<QAbstractScrollArea*>(watched);
            list && lists_.contains(list) && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
          showWhole(list);
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  // The part of the content that holds its list: the load states that show the list (whatever they
  // show now: the skeleton, a message or the rows), else the tallest list that scrolls up and down
  // itself. Every list found is watched from then on.
  QWidget* listRegion() {
    QWidget* region = nullptr;
    for (QAbstractScrollArea* area : body_->findChildren<QAbstractScrollArea*>()) {
      if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) continue;
      QWidget* holder = area;
      for (QWidget* w = area->parentWidget(); w && w != body_; w = w->parentWidget())
        if (qobject_cast<LoadStates*>(w)) holder = w;
      // A list: an item view, or rows in a scroll area that load states show (a text box is none).
      if (holder == area && !qobject_cast<QAbstractItemView*>(area)) continue;
      watchList(area);
      watch(holder);
      if (holder->isHidden() || !holder->isVisibleTo(body_)) continue;
      if (!region || holder->height() > region->height()) region = holder;
    }
    return region;
  }

  bool insideAnotherPage() const {
    for (QWidget* w = outer_->parentWidget(); w; w = w->parentWidget())
      if (w->objectName().endsWith(QLatin1String("PageScroll"))) return true;
    return false;
  }

  void watch(QWidget* w) {
    if (watched_.contains(w)) return;
    watched_ << w;
    w->installEventFilter(this);
  }

  void watchList(QAbstractScrollArea* list) {
    if (lists_.contains(list)) return;
    lists_ << list;
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    if (auto* view = qobject_cast<QAbstractItemView*>(list)) followCurrentRow(view);
  }

  QAbstractScrollArea* listOfViewport(QObject* watched) const {
    for (const QPointer<QAbstractScrollArea>& list : lists_)
      if (list && list->viewport() == watched) return list;
    return nullptr;
  }

  QScrollBar* page() const { return outer_->verticalScrollBar(); }

  // Down: the page until the list has the window, then the list. Up: the list to its top, then the
  // page.
  bool wheel(QAbstractScrollArea* list, QWheelEvent* event) {
    if (!isLow() || event->angleDelta().y() == 0) return false;
    const bool down = event->angleDelta().y() < 0;
    QScrollBar* own = list->verticalScrollBar();
    const bool pageMoves = down ? page()->value() < page()->maximum()
                                : own->value() <= own->minimum() && page()->value() > page()->minimum();
    if (!pageMoves) return false;
    QCoreApplication::sendEvent(page(), event);
    return true;
  }

  // The keys that move through the rows: downwards the list takes the window first; at the list's
  // top, a page or Home upwards brings the fixed part back.
  void keyOnList(QAbstractScrollArea* list, QKeyEvent* event) {
    if (!isLow()) return;
    switch (event->key()) {
      case Qt::Key_Down:
      case Qt::Key_PageDown:
      case Qt::Key_End:
        showWhole(list);
        break;
      case Qt::Key_PageUp:
        if (list->verticalScrollBar()->value() <= list->verticalScrollBar()->minimum())
          page()->setValue(page()->minimum());
        break;
      case Qt::Key_Home:
        // To the start: the list's top (a day's header over its first row too) and the page's.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->minimum());
        page()->setValue(page()->minimum());
        break;
      default:
        break;
    }
  }

  // Scrolls the page so that the list's top stands at the window's top, as far as the page goes.
  void showWhole(QAbstractScrollArea* list) {
    if (!isLow() || !body_->isAncestorOf(list)) return;
    page()->setValue(std::min(page()->maximum(), list->mapTo(body_, QPoint(0, 0)).y()));
  }

  // The current row stays in sight as the keyboard moves it: the list scrolls itself to the row,
  // and the page follows so that the row shows in the window too.
  void followCurrentRow(QAbstractItemView* view) {
    QItemSelectionModel* selection = view->selectionModel();
    if (!selection) return;
    connect(selection, &QItemSelectionModel::currentChanged, this,
            [this, v = QPointer<QAbstractItemView>(view)](const QModelIndex& current) {
              if (!v || !body_ || !current.isValid() || !v->hasFocus()) return;
              const QRect row = v->visualRect(current).intersected(v->viewport()->rect());
              if (row.isEmpty()) return;
              const QPoint at = v->viewport()->mapTo(body_, row.topLeft());
              outer_->ensureVisible(at.x() + row.width() / 2, at.y() + row.height() / 2, row.width() / 2,
                                    row.height() / 2);
            });
  }

  QScrollArea* outer_;
  QPointer<QWidget> body_;
  QList<QPointer<QWidget>> watched_;
  QList<QPointer<QAbstractScrollArea>> lists_;
  bool fitting_ = false;
};

// The content of a page that scrolls as one: once it has laid its child out (for a new size, or
// after a change below it), the low-window form follows.
class LowWindowBody : public ResponsiveBody {
 public:
  LowWindowBody(QWidget* child, int maxWidth, LowWindowScroll* scroll)
      : ResponsiveBody(child, maxWidth), scroll_(scroll) {}

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ResponsiveBody::resizeEvent(e);
    if (scroll_) scroll_->fit();
  }

 private:
  QPointer<LowWindowScroll> scroll_;
};

}  // namespace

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
  scroll_->setFocusPolicy(Qt::NoFocus);  // a frame, not a Tab stop: it scrolls to what Tab reaches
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
  auto* scroll = new LowWindowScroll(outer);
  auto* body = new LowWindowBody(content, options_.maxWidth, scroll);
  body->setAutoFillBackground(false);
  outer->setWidget(body);
  scroll->watchBody(body);
  content_ = outer;
  bodyHost_->layout()->addWidget(outer);
}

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
  } else {
    bodyBottomRoom_ = pixels;
    updateBodyMargin();
  }
}

void Page::setHostBand(int pixels) {
  pixels = std::max(0, pixels);
  if (pixels == hostBand_) return;
  hostBand_ = pixels;
  updateBodyMargin();
}

void Page::updateBodyMargin() {
  if (bodyHost_) bodyHost_->layout()->setContentsMargins(0, 0, 0, std::max(bodyBottomRoom_, hostBand_));
}

void Page::wheelEvent(QWheelEvent* event) {
  // Under the body (the band kept for the host's button, the room under a floating button): the
  // wheel scrolls what stands above the pointer, the innermost list or column that can scroll.
  const QPoint at = event->position().toPoint();
  const int bodyBottom = bodyHost_ ? bodyHost_->geometry().bottom() - bodyHost_->layout()->contentsMargins().bottom() : -1;
  if (!bodyHost_ || at.y() <= bodyBottom || event->angleDelta().y() == 0) return QWidget::wheelEvent(event);
  for (QWidget* w = bodyHost_->childAt(bodyHost_->mapFrom(this, QPoint(at.x(), bodyBottom))); w && w != this;
       w = w->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
    if (!area || area->viewport() != w || area->verticalScrollBar()->maximum() <= 0) continue;
    const QPointF inside = w->mapFrom(this, QPoint(at.x(), bodyBottom));
    QWheelEvent forwarded(inside, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                          event->modifiers(), event->phase(), event->inverted());
    QCoreApplication::sendEvent(w, &forwarded);
    event->accept();
    return;
  }
  QWidget::wheelEvent(event);
}

bool Page::eventFilter(QObject* watched, QEvent* event) {
  if (watched == floating_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
    updateClearance();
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
