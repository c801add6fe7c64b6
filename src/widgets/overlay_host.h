#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <memory>
#include <optional>
#include <vector>

class OverlayEntry;

enum class OverlayPresentation {
  adaptive,     // a centred dialog on a desktop-wide window, a bottom sheet otherwise
  bottomSheet,  // a bottom sheet on every window
};

struct OverlayOptions {
  bool isDismissible = true;  // barrier tap, Esc and drag close it; otherwise only its own buttons
  bool enableDrag = true;     // bottom sheets only: drag down to close
  OverlayPresentation presentation = OverlayPresentation::adaptive;
  // Bottom sheets: a fixed share of the window height that dragging changes between the two
  // limits; dragging below the lower limit closes the sheet. Without it the sheet is as tall
  // as its content (up to the full window). A dialog takes the same share, within its limits.
  std::optional<double> heightFactor{};
  double minHeightFactor = 0.0;
  double maxHeightFactor = 1.0;
  int cornerRadius = 24;
  QString objectName{};  // of the panel that holds the content
};

// The layer over a window's content where sheets and dialogs open: each over a black barrier
// at 54 %, sheets over sheets, the top one modal (clicks and keys below it are held back).
// Opening answers a task that completes with the value the overlay was closed with, or empty
// when it was dismissed; nothing here runs a nested event loop.
class OverlayHost : public QWidget {
  Q_OBJECT
 public:
  // The host of the window that holds `context`, created on first use; null without a context.
  static OverlayHost* of(QWidget* context);

  // Shows `content` (the host takes it) and completes when it closes.
  QCoro::Task<std::any> open(QWidget* content, OverlayOptions options = {});
  // Closes the overlay that holds `inside` with `value`; false when `inside` is in none.
  static bool close(QWidget* inside, std::any value = {});
  // Dismisses the top overlay as the barrier would: only when it is dismissible.
  bool dismissTop();

  int depth() const { return static_cast<int>(entries_.size()); }
  // The panel of the overlay at `index` (0 is the lowest) or of the top one.
  QWidget* panel(int index) const;
  QWidget* topPanel() const { return entries_.empty() ? nullptr : panel(depth() - 1); }
  bool isDialog(int index) const;

  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void depthChanged(int depth);

 private:
  explicit OverlayHost(QWidget* window);
  void closeEntry(OverlayEntry* entry, std::any value);
  OverlayEntry* entryHolding(const QWidget* widget) const;
  void updateFilter();
  void raiseTopLayers();

  std::vector<QPointer<OverlayEntry>> entries_;
  bool filtering_ = false;
};
