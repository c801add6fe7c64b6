#pragma once

// The one way a page tells of a failed load: an error toast with the load's error text, once
// per failure.
//
// A notifier that keeps its failure in its state until the next load: each new failure is
// toasted when it is published; one present when the page opens, or published again, is not.
//   toastLoadErrors(this, notifications_, [](const NotificationState& s) { return s.errorMessage; });
// A notifier whose failure is taken out once told (`clear`): a failure in the state is toasted
// after this turn (over the window as it then stands), then cleared.
//   toastLoadErrors(this, sales, [](const SalesState& s) { return s.errorMessage; }, [&sales] { sales.clearError(); });

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "platform/provider_container.h"
#include "widgets/app_toast.h"

template <class N, class Read>
void toastLoadErrors(QWidget* host, N& notifier, Read read, std::function<void()> clear = {}) {
  auto readError = [&notifier, read]() -> std::optional<QString> {
    std::optional<QString> error = read(notifier.state());
    if (error && error->isEmpty()) error.reset();
    return error;
  };
  if (clear) {
    // The text is taken when it is published: the notifier's next state may no longer carry it.
    auto pending = std::make_shared<std::optional<QString>>();
    auto schedule = [host, readError, clear, pending] {
      const std::optional<QString> error = readError();
      if (!error) return;
      const bool scheduled = pending->has_value();
      *pending = error;
      if (scheduled) return;
      QTimer::singleShot(0, host, [host, readError, clear, pending] {
        const QString text = readError().value_or(**pending);
        pending->reset();
        showAppToast(host, text, true);
        if (readError()) clear();
      });
    };
    watchNotifier(notifier, host, schedule);
    schedule();
    return;
  }
  auto shown = std::make_shared<std::optional<QString>>(readError());
  watchNotifier(notifier, host, [host, readError, shown] {
    const std::optional<QString> error = readError();
    if (error == *shown) return;
    *shown = error;
    if (error && host->isVisible()) showAppToast(host, *error, true);
  });
}
