#include "widgets/overlay_host.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>

#include "platform/pop_completion.h"
#include "theme/theme_controller.h"
#include "utils/window_width.h"
#include "widgets/app_layout.h"

namespace {

constexpr int dialogMaxWidth = 640;
constexpr int dialogMargin = 32;
constexpr double dialogMaxHeightFactor = 0.86;
constexpr int sheetMaxWidth = 640;
const QColor barrierColor(0, 0, 0, 138);  // black at 54 %

}  // namespace

// The rounded surface that holds an overlay's content; on a bottom sheet it also follows
// drags that start on it (outside any control).
class OverlayPanel : public QWidget {
 public:
  OverlayPanel(OverlayEntry* entry, QWidget* content, bool dialog, int radius);

  QWidget* content() const { return content_; }
  QScrollArea* scrollArea() const { return scroll_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  OverlayEntry* entry_;
  QWidget* content_;
  QScrollArea* scroll_;
  bool dialog_;
  int radius_;
  std::optional<double> pressY_;
};

// One open overlay: its barrier (the entry's own area) and its panel.
class OverlayEntry : public QWidget {
 public:
  OverlayEntry(OverlayHost* host, QWidget* content, OverlayOptions options, bool dialog)
      : QWidget(host), options_(std::move(options)), dialog_(dialog) {
    setObjectName("overlayBarrier");
    setAttribute(Qt::WA_NoSystemBackground);
    panel_ = new OverlayPanel(this, content, dialog, options_.cornerRadius);
    if (!options_.objectName.isEmpty()) panel_->setObjectName(options_.objectName);
    heightFactor_ = options_.heightFactor;
    completion = std::make_shared<PopCompletion>();
  }

  ~OverlayEntry() override {
    // Torn down with its window: whoever awaits it is told it closed without a value.
    completion->complete({});
  }

  OverlayPanel* panel() const { return panel_; }
  bool isDialog() const { return dialog_; }
  const OverlayOptions& options() const { return options_; }
  bool canDrag() const { return !dialog_ && options_.isDismissible && options_.enableDrag; }

  void layoutPanel() {
    const QRect r = rect();
    if (dialog_) {
      const int w = std::max(0, std::min(dialogMaxWidth, r.width() - 2 * dialogMargin));
      const int maxH = std::max(0, std::min(int(dialogMaxHeightFactor * r.height()), r.height() - 2 * dialogMargin));
      // A share of the window (a picker's list) holds on a dialog too, within its limits.
      const int h = heightFactor_ ? std::min(maxH, int(std::lround(*heightFactor_ * r.height()))) : contentHeight(w, maxH);
      panel_->setGeometry((r.width() - w) / 2, (r.height() - h) / 2, w, h);
      return;
    }
    const int w = std::min(sheetMaxWidth, r.width());
    int h;
    if (heightFactor_) {
      h = int(std::lround(*heightFactor_ * r.height()));
    } else {
      h = contentHeight(w, int(options_.maxHeightFactor * r.height()));
    }
    panel_->setGeometry((r.width() - w) / 2, r.height() - h + dragOffset_, w, h);
  }

  // A drag of `dy` pixels (downwards positive) from where it started.
  void dragBy(double dy) {
    if (!canDrag()) return;
    if (options_.heightFactor) {
      const double factor = dragStartFactor_ - dy / std::max(1, height());
      heightFactor_ = std::clamp(factor, 0.0, options_.maxHeightFactor);
    } else {
      dragOffset_ = std::max(0, int(dy));
    }
    layoutPanel();
  }
  void dragStarted() { dragStartFactor_ = heightFactor_.value_or(0); }
  void dragEnded() {
    if (!canDrag()) return;
    bool close;
    if (options_.heightFactor) {
      close = *heightFactor_ < options_.minHeightFactor;
      if (!close) heightFactor_ = std::max(*heightFactor_, options_.minHeightFactor);
    } else {
      close = dragOffset_ > panel_->height() / 3;
      dragOffset_ = 0;
    }
    if (close) {
      if (auto* host = qobject_cast<OverlayHost*>(parentWidget())) host->dismissTop();
      return;
    }
    layoutPanel();
  }

  std::shared_ptr<PopCompletion> completion;
  QPointer<QWidget> previousFocus;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), barrierColor);
  }
  void resizeEvent(QResizeEvent*) override { layoutPanel(); }
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    if (panel_->geometry().contains(e->position().toPoint())) return;
    if (auto* host = qobject_cast<OverlayHost*>(parentWidget()); host && host->topPanel() == panel_) host->dismissTop();
  }

 private:
  int contentHeight(int width, int maxHeight) const {
    // Asked of the content itself: a layout item would read its layout instead, and miss what a
    // sheet knows of the body inside its scroll area.
    QWidget* content = panel_->content();
    int h = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    h = std::max(h, content->minimumSizeHint().height());
    return std::max(0, std::min(h, maxHeight));
  }

  OverlayOptions options_;
  bool dialog_;
  OverlayPanel* panel_;
  std::optional<double> heightFactor_;
  double dragStartFactor_ = 0;
  int dragOffset_ = 0;
};

OverlayPanel::OverlayPanel(OverlayEntry* entry, QWidget* content, bool dialog, int radius)
    : QWidget(entry), entry_(entry), content_(content), dialog_(dialog), radius_(radius) {
  setObjectName("overlayPanel");
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The panel never leaves the window: content that needs more height than the window gives
  // scrolls inside it. Content that scrolls its own body fits and never moves here.
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("overlayScroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFocusPolicy(Qt::NoFocus);  // a frame, not a Tab stop
  scroll_->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  scroll_->setWidget(content);
  layout->addWidget(scroll_);
  // The content asks for another size through the scroll area's view.
  scroll_->viewport()->installEventFilter(this);
  content->installEventFilter(this);
}

bool OverlayPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest && (watched == content_ || watched == scroll_->viewport()))
    entry_->layoutPanel();
  return QWidget::eventFilter(watched, event);
}

bool OverlayPanel::event(QEvent* e) {
  const bool handled = QWidget::event(e);
  // The content asked for another size (a sheet that grew or shrank): the panel follows it.
  if (e->type() == QEvent::LayoutRequest) entry_->layoutPanel();
  return handled;
}

bool OverlayPanel::focusNextPrevChild(bool next) {
  // Tab goes round the panel's own controls. Out on the page held back below, the focus would only
  // be sent back to the panel, which shows none.
  QWidget* from = QApplication::focusWidget();
  if (!from || (from != this && !isAncestorOf(from))) return QWidget::focusNextPrevChild(next);
  for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
       w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
    if (w == this || !isAncestorOf(w) || !w->isVisibleTo(this) || !w->isEnabled()) continue;
    QWidget* target = w;
    while (target->focusProxy()) target = target->focusProxy();
    if (target == from || target == this || !isAncestorOf(target) || !target->isEnabled() ||
        !(target->focusPolicy() & Qt::TabFocus))
      continue;
    // A compound widget is entered from outside only, as the window's own Tab does.
    if (target != w && (next ? target->isAncestorOf(w) : w->isAncestorOf(target))) continue;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scroll_->ensureWidgetVisible(target, 0, 16);
    return true;
  }
  return true;
}

void OverlayPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const QRectF r = rect();
  if (dialog_) {
    path.addRoundedRect(r, radius_, radius_);
  } else {
    // Rounded top corners, square bottom ones.
    path.addRoundedRect(r.adjusted(0, 0, 0, radius_), radius_, radius_);
    path = path.intersected([&] {
      QPainterPath clip;
      clip.addRect(r);
      return clip;
    }());
  }
  p.fillPath(path, colors(this).surface);
}

void OverlayPanel::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (!entry_->canDrag() || e->button() != Qt::LeftButton) return;
  pressY_ = e->globalPosition().y();
  entry_->dragStarted();
}

void OverlayPanel::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  if (pressY_) entry_->dragBy(e->globalPosition().y() - *pressY_);
}

void OverlayPanel::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!pressY_) return;
  pressY_.reset();
  entry_->dragEnded();
}

OverlayHost::OverlayHost(QWidget* window) : QWidget(window) {
  setObjectName("overlayHost");
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(window->rect());
  window->installEventFilter(this);
  hide();
}

OverlayHost* OverlayHost::of(QWidget* context) {
  if (!context) return nullptr;
  QWidget* window = context->window();
  if (auto* host = window->findChild<OverlayHost*>(QStringLiteral("overlayHost"), Qt::FindDirectChildrenOnly))
    return host;
  return new OverlayHost(window);
}

QCoro::Task<std::any> OverlayHost::open(QWidget* content, OverlayOptions options) {
  const bool dialog =
      options.presentation == OverlayPresentation::adaptive && WindowWidth::isDesktop(parentWidget()->width());
  auto* entry = new OverlayEntry(this, content, std::move(options), dialog);
  auto completion = entry->completion;
  entry->previousFocus = QApplication::focusWidget();
  entries_.emplace_back(entry);
  setGeometry(parentWidget()->rect());
  entry->setGeometry(rect());
  show();
  raise();
  entry->show();
  entry->raise();
  entry->layoutPanel();
  raiseTopLayers();
  updateFilter();
  // Keep a focus the content chose for itself (a search field); otherwise take it into the
  // panel, so keys go to the overlay and not to the page below.
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !entry->panel()->isAncestorOf(focus)) entry->panel()->setFocus(Qt::PopupFocusReason);
  emit depthChanged(depth());

  if (!completion->isDone()) co_await qCoro(completion.get(), &PopCompletion::completed);
  co_return completion->value();
}

OverlayEntry* OverlayHost::entryHolding(const QWidget* widget) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (*it && (*it)->isAncestorOf(widget)) return *it;
  }
  return nullptr;
}

bool OverlayHost::close(QWidget* inside, std::any value) {
  if (!inside) return false;
  for (QWidget* w = inside; w; w = w->parentWidget()) {
    if (auto* host = qobject_cast<OverlayHost*>(w)) {
      if (OverlayEntry* entry = host->entryHolding(inside)) {
        host->closeEntry(entry, std::move(value));
        return true;
      }
      return false;
    }
  }
  return false;
}

bool OverlayHost::dismissTop() {
  if (entries_.empty() || !entries_.back()) return false;
  OverlayEntry* top = entries_.back();
  if (!top->options().isDismissible) return false;
  closeEntry(top, {});
  return true;
}

void OverlayHost::closeEntry(OverlayEntry* entry, std::any value) {
  auto it = std::find(entries_.begin(), entries_.end(), entry);
  if (it == entries_.end()) return;
  const bool wasTop = std::next(it) == entries_.end();
  entries_.erase(it);
  QPointer<QWidget> previousFocus = entry->previousFocus;
  auto completion = entry->completion;
  entry->hide();
  entry->deleteLater();
  if (entries_.empty()) hide();
  updateFilter();
  if (wasTop) {
    if (previousFocus) {
      previousFocus->setFocus(Qt::PopupFocusReason);
    } else if (!entries_.empty() && entries_.back()) {
      entries_.back()->panel()->setFocus(Qt::PopupFocusReason);
    }
  }
  emit depthChanged(depth());
  // Last: completing resumes whoever opened it, who may open the next overlay at once.
  completion->complete(std::move(value));
}

QWidget* OverlayHost::panel(int index) const {
  if (index < 0 || index >= depth() || !entries_[index]) return nullptr;
  return entries_[index]->panel();
}

bool OverlayHost::isDialog(int index) const {
  return index >= 0 && index < depth() && entries_[index] && entries_[index]->isDialog();
}

void OverlayHost::raiseTopLayers() {
  // Window children that must stay above sheets (toasts) mark themselves with this property.
  // A copy: raising reorders the window's list of children.
  const QObjectList children = parentWidget()->children();
  for (QObject* child : children) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && w != this && w->property("zorvekTopLayer").toBool()) w->raise();
  }
}

void OverlayHost::updateFilter() {
  const bool want = !entries_.empty();
  if (want == filtering_) return;
  filtering_ = want;
  if (want) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    for (auto& entry : entries_) {
      if (entry) entry->setGeometry(rect());
    }
    return false;
  }
  if (entries_.empty() || !entries_.back()) return false;
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::FocusIn) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != parentWidget()->window()) return false;
  OverlayEntry* top = entries_.back();
  const bool insideTop = top == widget || top->isAncestorOf(widget);
  const bool onTopLayer = [&] {
    for (QWidget* w = widget; w; w = w->parentWidget())
      if (w->property("zorvekTopLayer").toBool()) return true;
    return false;
  }();
  if (onTopLayer) return false;

  if (type == QEvent::FocusIn) {
    // The page below is held back: the focus returns to the top overlay.
    if (!insideTop) {
      QPointer<QWidget> panel = top->panel();
      QTimer::singleShot(0, this, [panel] {
        if (panel) panel->setFocus(Qt::PopupFocusReason);
      });
    }
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
    key->accept();
    if (type == QEvent::KeyPress) dismissTop();
    return true;
  }
  if (!insideTop) {
    key->accept();
    return true;  // no key reaches the page below an overlay
  }
  return false;
}
