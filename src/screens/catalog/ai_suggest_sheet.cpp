/*
 * A bottom sheet that shows AI suggestions for one catalog type and adds the ones the user picks.
 * It reads a notifier for the type from the provider container. Each change in the notifier calls
 * render, which updates the title, subtitle and add button. render then either rebuilds the scroll
 * body or only refreshes which chips are selected. The body follows bodyCase, and the fetch starts
 * on the first show. Adding runs as a detached coroutine that shows a toast and closes the sheet.
 */
#include "screens/catalog/ai_suggest_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/ai_suggest_provider.h"
#include "screens/catalog/filter_chip.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/api_error.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_icon.h"
#include "widgets/app_toast.h"
#include "widgets/busy_spinner.h"
#include "widgets/flow_layout.h"
#include "widgets/form_submit_button.h"
#include "widgets/sheet_handle.h"
#include "widgets/tab_order.h"
#include "widgets/text_label.h"

namespace {

const QString kProducts = QStringLiteral("products");
// Compared with the notifier's errorCode to choose the wait message over the generic one.
const QString kRateLimited = QStringLiteral("rate_limited");

constexpr int kPadding = 20;
constexpr int kChipGap = 8;

// A spinner centred in a column, with an optional line under it.
QWidget* spinnerBlock(QWidget* parent, const QString& text) {
  auto* block = new QWidget(parent);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 24, 0, 24);
  column->setSpacing(12);
  auto* spinner = new BusySpinner(28, 3, block);
  spinner->setObjectName(QStringLiteral("aiSuggestSpinner"));
  spinner->setColor(colors(parent).primary);
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  // An empty text means no line at all. The category-loading case passes an empty string.
  if (!text.isEmpty()) {
    QLabel* line = makeLabel(block, "bodyMedium", text, "muted");
    line->setObjectName(QStringLiteral("aiSuggestMessage"));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column->addWidget(line);
  }
  return block;
}

// An icon over a centred line, and optionally a button under it.
QWidget* messageBlock(QWidget* parent, const QString& iconName, const QColor& iconColor, const QString& text,
                      QPushButton* button = nullptr) {
  auto* block = new QWidget(parent);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 24, 0, 24);
  column->setSpacing(10);
  auto* icon = new AppIcon(iconName, 36, block);
  icon->setObjectName(QStringLiteral("aiSuggestMessageIcon"));
  icon->setColor(iconColor);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  QLabel* line = makeLabel(block, "bodyMedium", text, "muted");
  line->setObjectName(QStringLiteral("aiSuggestMessage"));
  line->setAlignment(Qt::AlignCenter);
  line->setWordWrap(true);
  column->addWidget(line);
  if (button) {
    // The button is reparented into the block, so it is deleted along with the body.
    button->setParent(block);
    column->addWidget(button, 0, Qt::AlignHCenter);
  }
  return block;
}

}  // namespace

AiSuggestSheet::AiSuggestSheet(ProviderContainer& container, QString type, QWidget* parent)
    : QWidget(parent), notifier_(container.read(aiSuggestProvider, type)) {
  setObjectName(QStringLiteral("aiSuggestSheet"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kPadding, 10, kPadding, kPadding);
  layout->setSpacing(0);
  layout->addWidget(new SheetHandle(this, QSize(36, 4)), 0, Qt::AlignHCenter);
  layout->addSpacing(16);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  icon_ = new AppIcon(QStringLiteral("auto_awesome"), 20, this);
  icon_->setObjectName(QStringLiteral("aiSuggestIcon"));
  heading->addWidget(icon_, 0, Qt::AlignVCenter);
  title_ = makeLabel(this, "titleMedium");
  title_->setObjectName(QStringLiteral("aiSuggestTitle"));
  title_->setWordWrap(true);
  heading->addWidget(title_, 1);
  layout->addLayout(heading);
  layout->addSpacing(4);
  subtitle_ = makeLabel(this, "bodySmall", {}, "muted");
  subtitle_->setObjectName(QStringLiteral("aiSuggestSubtitle"));
  subtitle_->setWordWrap(true);
  layout->addWidget(subtitle_);
  layout->addSpacing(16);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("aiSuggestBody"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setFocusPolicy(Qt::NoFocus);  // no stop of its own between the title and the chips
  layout->addWidget(scroll_, 1);

  layout->addSpacing(12);
  // The label starts empty. render fills in the selected count.
  addButton_ = new FormSubmitButton({.label = {}, .onPressed = [this] { add(); }}, this);
  addButton_->setObjectName(QStringLiteral("aiSuggestAdd"));
  layout->addWidget(addButton_);

  // Every notifier change re-renders. Nothing is fetched yet: showEvent starts that.
  watchNotifier(*notifier_, this, [this] { render(); });
  // Body texts are fixed when the body is built. relabelNeeded_ forces a rebuild, because
  // otherwise an unchanged case would only update its chips and keep the old language.
  relabelOnLanguageChange(this, [this](const AppLocalizations&) {
    relabelNeeded_ = true;
    render();
  });
}

// The sheet is created without a parent and handed to showAppBottomSheet. The coroutine awaits the
// sheet's bool result and discards it.
QCoro::Task<> AiSuggestSheet::open(QWidget* context, ProviderContainer& container, QString type) {
  AppBottomSheetOptions options;
  options.presentation = OverlayPresentation::bottomSheet;
  options.heightFactor = 0.7;
  options.minHeightFactor = 0.4;
  options.maxHeightFactor = 0.95;
  options.objectName = QStringLiteral("aiSuggestPanel");
  auto* sheet = new AiSuggestSheet(container, std::move(type));
  auto opened = showAppBottomSheet<bool>(context, sheet, std::move(options));
  co_await std::move(opened);
}

void AiSuggestSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // showEvent fires on every show, so started_ limits the icon colouring and the fetch to the
  // first one.
  if (started_) return;
  started_ = true;
  icon_->setColor(colors(this).primary);
  detach(notifier_->start(), QStringLiteral("AI suggestions"));
}

QString AiSuggestSheet::sheetTitle() const {
  const AppLocalizations& l10n = AppLocalizations::of(this);
  // Picking a category comes first: in that state the title asks for a category, whatever the
  // type.
  if (notifier_->needsCategoryPick()) return l10n.text(QStringLiteral("Pick a category"), QStringLiteral("Chagua kategoria"));
  if (type() == kProducts)
    return l10n.text(QStringLiteral("Suggested products"), QStringLiteral("Bidhaa zinazopendekezwa"));
  return l10n.text(QStringLiteral("Suggested categories"), QStringLiteral("Kategoria zinazopendekezwa"));
}

AiSuggestSheet::BodyCase AiSuggestSheet::bodyCase() const {
  if (notifier_->needsCategoryPick()) {
    if (state().loadingCategories) return BodyCase::loadingCategories;
    return state().categories.isEmpty() ? BodyCase::noCategories : BodyCase::categories;
  }
  if (state().loading) return BodyCase::loading;
  // An error counts only when there are no suggestions. For example, errorCode "rate_limited" with
  // three suggestions still gives BodyCase::suggestions.
  if (state().errorCode && state().suggestions.isEmpty()) return BodyCase::error;
  if (!state().suggestions.isEmpty()) return BodyCase::suggestions;
  return BodyCase::empty;
}

void AiSuggestSheet::render() {
  const AppLocalizations& l10n = AppLocalizations::of(this);
  title_->setText(sheetTitle());
  subtitle_->setText(notifier_->needsCategoryPick()
                         ? l10n.text(QStringLiteral("Choose where the suggested products belong"),
                                     QStringLiteral("Chagua mahali bidhaa zinazopendekezwa zinapatikana"))
                         : l10n.text(QStringLiteral("Tap the ones that fit, then add them all at once."),
                                     QStringLiteral("Gusa zinazokufaa, kisha ziongeze zote kwa pamoja.")));
  const QString count = QString::number(state().selected.size());
  addButton_->setLabel(l10n.text(QStringLiteral("Add ") + count + QStringLiteral(" selected"),
                                 QStringLiteral("Ongeza ") + count + QStringLiteral(" zilizochaguliwa")));
  addButton_->setAccessibleName(addButton_->label());
  // The add button is hidden while a category is being picked. It is disabled with nothing
  // selected or while an add is running.
  addButton_->setVisible(!notifier_->needsCategoryPick());
  addButton_->setLoading(state().adding);
  addButton_->setEnabled(!state().selected.isEmpty() && !state().adding);

  const BodyCase now = bodyCase();
  // The body is rebuilt when the language has changed, the case has changed, or the suggestion
  // list has a new version. Toggling a chip changes none of these, so only updateChips runs and
  // the chip widgets and focus stay as they are.
  if (relabelNeeded_ || builtCase_ != now || (now == BodyCase::suggestions && builtVersion_ != state().suggestionsVersion)) {
    relabelNeeded_ = false;
    rebuildBody();
  } else {
    updateChips();
  }
}

void AiSuggestSheet::rebuildBody() {
  const AppLocalizations& l10n = AppLocalizations::of(this);
  const BodyCase now = bodyCase();
  builtCase_ = now;
  builtVersion_ = state().suggestionsVersion;
  // The old body may hold the chip whose click brought us here: it goes once that returns.
  const bool hadFocus = content_ && content_->isAncestorOf(focusWidget());
  if (content_) {
    content_->hide();
    // deleteLater rather than delete, so the chip whose click is still running survives until it
    // returns. takeWidget detaches the old body first, because setWidget would otherwise destroy
    // it at once.
    content_->deleteLater();
    scroll_->takeWidget();
  }
  // The old chips belong to the old body. Keeping them would leave stale pointers.
  chips_.clear();
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("aiSuggestContent"));
  content_->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Each chip is named with the prefix and its index. A click calls the given member function with
  // that index, so the index must match the position in the list the labels came from.
  auto chipFlow = [&](const QStringList& labels, const QString& namePrefix, auto onPress) {
    auto* flowHost = new QWidget(content_);
    auto* flow = new FlowLayout(flowHost, kChipGap);
    for (int i = 0; i < labels.size(); ++i) {
      auto* chip = new FilterChip(labels[i], flowHost);
      chip->setObjectName(namePrefix + QString::number(i));
      connect(chip, &FilterChip::requested, this, [this, i, onPress] { (this->*onPress)(i); });
      flow->addWidget(chip);
      chips_ << chip;
    }
    column->addWidget(flowHost);
  };

  switch (now) {
    case BodyCase::loadingCategories:
    case BodyCase::loading:
      column->addWidget(spinnerBlock(
          content_, now == BodyCase::loading ? l10n.text(QStringLiteral("Generating suggestions…"),
                                                         QStringLiteral("Inazalisha mapendekezo…"))
                                             : QString()));
      break;
    case BodyCase::categories: {
      QStringList names;
      for (const Category& c : state().categories) names << c.name;
      chipFlow(names, QStringLiteral("aiCategoryChip_"), &AiSuggestSheet::pickCategory);
      break;
    }
    case BodyCase::noCategories:
      column->addWidget(messageBlock(content_, QStringLiteral("category"), colors(this).onSurfaceVariant,
                                     l10n.text(QStringLiteral("Add a product category"),
                                               QStringLiteral("Ongeza kategoria ya bidhaa"))));
      break;
    case BodyCase::error: {
      auto* retry = new QPushButton(QStringLiteral("Try again"));
      retry->setObjectName(QStringLiteral("aiSuggestRetry"));
      retry->setAccessibleName(retry->text());
      retry->setCursor(Qt::PointingHandCursor);
      setVariant(retry, Variant::text);
      connect(retry, &QPushButton::clicked, this, &AiSuggestSheet::retry);
      // A rate limit gets a message to wait. Any other error code gets the generic unavailable
      // message.
      const QString text = state().errorCode == kRateLimited
                               ? l10n.text(QStringLiteral("Too many requests. Please wait a moment."),
                                           QStringLiteral("Maombi mengi mno. Tafadhali subiri kidogo."))
                               : l10n.text(QStringLiteral("AI service is unavailable. Please try again."),
                                           QStringLiteral("Huduma ya AI haipatikani. Tafadhali jaribu tena."));
      column->addWidget(messageBlock(content_, QStringLiteral("warning_amber"), semanticColors(this).warning, text, retry));
      break;
    }
    case BodyCase::suggestions: {
      QStringList names;
      // The name follows the current language. A language change rebuilds through relabelNeeded_.
      for (const AISuggestion& s : state().suggestions) names << (l10n.isSwahili() ? s.nameSw : s.nameEn);
      chipFlow(names, QStringLiteral("aiSuggestionChip_"), &AiSuggestSheet::toggle);
      break;
    }
    case BodyCase::empty:
      column->addWidget(messageBlock(content_, QStringLiteral("auto_awesome"), colors(this).onSurfaceVariant,
                                     l10n.text(QStringLiteral("No suggestions right now. Try again later."),
                                               QStringLiteral("Hakuna mapendekezo sasa. Jaribu tena baadaye."))));
      break;
  }
  // The stretch holds the body at the top of the scroll area.
  column->addStretch(1);
  scroll_->setWidget(content_);

  // Chips come after the title and before the add button in the Tab order.
  QList<QWidget*> order;
  for (FilterChip* chip : chips_) order << chip;
  // The retry button exists only in the error case, so it is looked up by name.
  if (QWidget* retry = content_->findChild<QWidget*>(QStringLiteral("aiSuggestRetry"))) order << retry;
  order << addButton_;
  chainTabOrder(order);
  // Newly built suggestion chips take their selection from the state here.
  updateChips();
  // Focus goes to the first chip, else retry, else the sheet itself. This keeps focus inside the
  // sheet once the old body is deleted.
  if (hadFocus) {
    if (!chips_.isEmpty()) {
      chips_.first()->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* retry = content_->findChild<QWidget*>(QStringLiteral("aiSuggestRetry"))) {
      retry->setFocus(Qt::OtherFocusReason);
    } else {
      setFocus(Qt::OtherFocusReason);
    }
  }
}

void AiSuggestSheet::updateChips() {
  // Only suggestion chips carry a selection. state().selected holds indexes into the suggestion
  // list.
  if (builtCase_ != BodyCase::suggestions) return;
  for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(state().selected.contains(i));
}

void AiSuggestSheet::pickCategory(int index) {
  detach(notifier_->pickCategory(index), QStringLiteral("AI suggestions"));
}

void AiSuggestSheet::toggle(int index) { notifier_->toggle(index); }

void AiSuggestSheet::retry() {
  // Ignored while loading, so a second press does not start a second fetch.
  if (state().loading) return;
  detach(notifier_->fetchSuggestions(), QStringLiteral("AI suggestions"));
}

// detach runs the task without waiting for it. The label names the task.
void AiSuggestSheet::add() { detach(addSelected(), QStringLiteral("AI suggestions: add")); }

QCoro::Task<> AiSuggestSheet::addSelected() {
  // running_ turns away a second press that arrives before the notifier marks adding.
  if (state().selected.isEmpty() || state().adding || running_) co_return;
  // self becomes null if the sheet is deleted during the await. The code after the await then
  // stops before touching the widget.
  QPointer<AiSuggestSheet> self(this);
  running_ = true;
  // Held here too: a sheet closed meanwhile leaves the run (and the reads after it) to finish.
  std::shared_ptr<AiSuggestNotifier> notifier = notifier_;
  auto adding = notifier->addSelected();
  const AiSuggestAddOutcome outcome = co_await std::move(adding);
  if (!self) co_return;

  const AppLocalizations& l10n = AppLocalizations::of(this);
  const QString count = QString::number(outcome.created);
  const QString added =
      l10n.text(QStringLiteral("Added ") + count + QStringLiteral(" entries"), QStringLiteral("Zimeongezwa ") + count);
  QWidget* window = this->window();
  // If nothing was created, the toast shows the first failure, or the default fallback when there
  // is none, as an error.
  if (outcome.created == 0) {
    showAppToast(window, outcome.firstFailure.value_or(ApiError::defaultFallback()), true);
  } else if (outcome.firstFailure) {
    // Some were made and some were not: the count, and what went wrong, as an error.
    showAppToast(window, added + QLatin1Char('\n') + *outcome.firstFailure, true);
  } else {
    showAppToast(window, added);
  }
  // Closes with true, the bool result that open awaits.
  closeAppBottomSheet(this, true);
}
