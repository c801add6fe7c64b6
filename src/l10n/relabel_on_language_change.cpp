#include "l10n/relabel_on_language_change.h"

#include <QEvent>
#include <QWidget>

#include "l10n/app_localizations.h"

namespace {

// Lives as a child of the widget; the widget's locale changes reach it as LocaleChange events.
class RelabelFilter : public QObject {
 public:
  RelabelFilter(QWidget* widget, std::function<void(const AppLocalizations&)> relabel)
      : QObject(widget), widget_(widget), relabel_(std::move(relabel)) {
    widget->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::LocaleChange) {
      const AppLocalizations& now = AppLocalizations::of(widget_);
      // A locale change of another kind (country, or a repeat) keeps the texts as they are.
      if (&now != last_) apply(now);
    }
    return false;
  }

  void apply(const AppLocalizations& l10n) {
    last_ = &l10n;
    relabel_(l10n);
  }

 private:
  QWidget* widget_;
  std::function<void(const AppLocalizations&)> relabel_;
  const AppLocalizations* last_ = nullptr;
};

}  // namespace

void relabelOnLanguageChange(QWidget* widget, std::function<void(const AppLocalizations&)> relabel) {
  auto* filter = new RelabelFilter(widget, std::move(relabel));
  filter->apply(AppLocalizations::of(widget));
}
