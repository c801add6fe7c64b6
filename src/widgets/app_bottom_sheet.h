#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <optional>

#include "widgets/overlay_host.h"

struct AppBottomSheetOptions {
  bool isDismissible = true;  // a barrier tap, Esc or a drag closes it
  bool enableDrag = true;     // bottom sheet only
  // How the panel is shown: a dialog on a desktop-wide window and a bottom sheet otherwise, or
  // always one of them.
  OverlayPresentation presentation = OverlayPresentation::adaptive;
  int cornerRadius = 24;
  QString objectName = QStringLiteral("appBottomSheet");  // of the panel that holds the content
  // Bottom sheet only: a share of the window's height that a drag changes between the two
  // limits (below the lower one the sheet closes); without it the sheet fits its content.
  std::optional<double> heightFactor{};
  double minHeightFactor = 0.0;
  double maxHeightFactor = 1.0;
};

// The one way to open a sheet and await what it closes with. Opens `content` as a modal sheet
// over the window of `context`: a centred dialog (at most 640 wide and 86 % of the window high,
// 32 from its edges) on a desktop-wide window, a bottom sheet otherwise. Completes with the value
// the content closed it with (see closeAppBottomSheet), or nothing when it was dismissed or
// closed with a value of another type. Without a window the content is dropped at once.
//
//   std::optional<bool> confirmed = co_await showAppBottomSheet<bool>(this, new SignOutSheet(...));
template <class T>
QCoro::Task<std::optional<T>> showAppBottomSheet(QWidget* context, QWidget* content,
                                                 AppBottomSheetOptions options = {}) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) {
    delete content;
    co_return std::nullopt;
  }
  OverlayOptions overlay;
  overlay.isDismissible = options.isDismissible;
  overlay.enableDrag = options.enableDrag;
  overlay.presentation = options.presentation;
  overlay.cornerRadius = options.cornerRadius;
  overlay.objectName = options.objectName;
  overlay.heightFactor = options.heightFactor;
  overlay.minHeightFactor = options.minHeightFactor;
  overlay.maxHeightFactor = options.maxHeightFactor;
  // Bound first: g++ 12 may destroy temporaries of a co_await expression twice.
  auto opened = host->open(content, std::move(overlay));
  const std::any value = co_await std::move(opened);
  if (const T* typed = std::any_cast<T>(&value)) co_return *typed;
  co_return std::nullopt;
}

// The same with the content made by `builder` (called at once).
template <class T>
QCoro::Task<std::optional<T>> showAppBottomSheet(QWidget* context, std::function<QWidget*()> builder,
                                                 AppBottomSheetOptions options = {}) {
  return showAppBottomSheet<T>(context, builder(), std::move(options));
}

// Closes the sheet that holds `inside` with `value`.
inline bool closeAppBottomSheet(QWidget* inside, std::any value = {}) {
  return OverlayHost::close(inside, std::move(value));
}
