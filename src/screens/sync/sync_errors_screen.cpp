/*
 * Shows the sync queue's failed and conflicting writes as a list of cards, and sends each card's
 * buttons to the sync errors notifier. The constructor builds the hidden "Retry all" action and a
 * scroll area whose layout ends in a stretch, wrapped in a LoadStates view. The notifier is looked
 * up only in onFirstShow, which watches it and calls showState on every change. showState either
 * shows the error view or passes the rows to render, which rebuilds every card. Retry, retry all,
 * discard, keep-mine and use-server all go through run, so they share the page's busy handling.
 */
#include "screens/sync/sync_errors_screen.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/sync_errors_provider.h"
#include "screens/sync/conflict_sheet.h"
#include "screens/sync/sync_error_card.h"
#include "screens/sync/sync_colors.h"
#include "screens/sync/tone_button.h"
#include "sync/sync_engine.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_layout.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/load_states.h"
#include "widgets/run_action.h"
#include "widgets/text_label.h"
#include "widgets/shimmer.h"

SyncErrorsScreen::SyncErrorsScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("syncErrors"), .maxWidth = 960, .scrolls = false}, parent) {
  setTitle(QStringLiteral("Sync Errors"));
  retryAll_ = new ToneButton(QStringLiteral("Retry all"), QStringLiteral("refresh"), ToneButton::Tone::primary,
                             ToneButton::Kind::text);
  retryAll_->setObjectName(QStringLiteral("syncErrorsRetryAll"));
  retryAll_->setVisible(false);
  // errors_ is copied when the button is clicked. The button stays hidden until render runs, and
  // render only runs after onFirstShow has set errors_.
  connect(retryAll_, &QPushButton::clicked, this, [this] {
    SyncErrorsNotifier* errors = errors_;
    run([errors] { return errors->retryAll(); });
  });
  addAction(retryAll_);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("syncErrorsList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listBody_ = new QWidget(scroll);
  listLayout_ = new QVBoxLayout(listBody_);
  listLayout_->setSpacing(8);
  // The stretch stays the last item in the layout. render keeps it and inserts cards before it, so
  // a short list sits at the top of the page.
  listLayout_->addStretch(1);
  scroll->setWidget(listBody_);
  // The queue is read again whenever it changes: a failed read has nothing to retry by hand.
  states_ = new LoadStates(
      {.name = QStringLiteral("syncErrorsStates"),
       .empty = MessageView::Options{.name = QStringLiteral("syncErrorsEmpty"),
                                     .icon = QStringLiteral("check_circle"),
                                     .success = true,
                                     .title = QStringLiteral("No sync errors"),
                                     .text = QStringLiteral("All changes have been synced successfully."),
                                     .hasAction = false,
                                     .textName = QStringLiteral("syncErrorsEmptyDetail")},
       .error = MessageView::Options{.name = QStringLiteral("syncErrorsError"),
                                     .icon = QStringLiteral("error_outline"),
                                     .error = true,
                                     .hasAction = false,
                                     .textName = QStringLiteral("syncErrorsError")}},
      scroll);

  setContent(states_);
}

SyncErrorsScreen::~SyncErrorsScreen() = default;

// The list margins are set from AppLayout::pagePadding on every resize, so they follow the page's
// current size.
void SyncErrorsScreen::resizeEvent(QResizeEvent* e) {
  Page::resizeEvent(e);
  const int padding = AppLayout::pagePadding(this);
  listLayout_->setContentsMargins(padding, padding, padding, padding);
}

// errors_ stays null until this runs, so showState must not be called earlier. The first showState
// covers the state that exists before any change is signalled.
void SyncErrorsScreen::onFirstShow() {
  errors_ = &container().read(syncErrorsProvider);
  watchNotifier(*errors_, this, [this] { showState(); });
  showState();
}

void SyncErrorsScreen::run(std::function<QCoro::Task<void>()> action) { runAction(this, ActionBusy::of(this), std::move(action)); }

// An error wins over rows. While a load is running without an error, nothing is redrawn, so the
// previous cards or the initial view stay.
void SyncErrorsScreen::showState() {
  const SyncErrorsState& state = errors_->state();
  if (state.error) {
    showError(*state.error);
  } else if (!state.isLoading) {
    render(state.rows);
  }
}

void SyncErrorsScreen::showError(const QString& text) {
  // rows_ is cleared so that rows() reports nothing while the error is shown. Retry all is hidden
  // because there is nothing listed to retry.
  rows_.clear();
  retryAll_->setVisible(false);
  states_->showLoad({.error = text, .empty = true});
}

void SyncErrorsScreen::render(std::vector<SyncQueueData> rows) {
  rows_ = std::move(rows);
  // Every item except the last one, the stretch, is removed. deleteLater defers each deletion to
  // the event loop, so a card is not destroyed while one of its own signals is still being
  // handled.
  while (listLayout_->count() > 1) {
    QLayoutItem* item = listLayout_->takeAt(0);
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // index places each card before the stretch, in rows_ order. Three rows go to positions 0, 1 and
  // 2, which leaves the stretch at 3.
  int index = 0;
  for (const SyncQueueData& row : rows_) {
    auto* card = new SyncErrorCard(row, listBody_);
    // Retry needs only the id. Discard and resolve capture the whole row, because their sheets
    // also use entityType.
    const qint64 id = row.id;
    connect(card, &SyncErrorCard::retryPressed, this,
            [this, id] { run([errors = errors_, id] { return errors->retry(id); }); });
    connect(card, &SyncErrorCard::discardPressed, this,
            [this, row] { detach(discardItem(row), QStringLiteral("discard")); });
    connect(card, &SyncErrorCard::resolvePressed, this,
            [this, row] { detach(resolveConflict(row), QStringLiteral("resolve")); });
    listLayout_->insertWidget(index++, card);
  }
  // With zero rows, Retry all is hidden and LoadStates shows the "No sync errors" message.
  retryAll_->setVisible(!rows_.empty());
  states_->showLoad({.empty = rows_.empty()});
}

QCoro::Task<void> SyncErrorsScreen::discardItem(SyncQueueData row) {
  // The notifier lives as long as the container, so the choice survives a closed screen.
  QPointer<SyncErrorsScreen> self(this);
  SyncErrorsNotifier* errors = errors_;
  ConfirmationSheetOptions options{.title = QStringLiteral("Discard change?"),
                                   .message = QStringLiteral("This will permanently discard the failed ") +
                                              SyncErrorCard::entityLabel(row.entityType) +
                                              QStringLiteral(". This action cannot be undone."),
                                   .confirmLabel = QStringLiteral("Discard"),
                                   .isDestructive = true};
  auto ask = ConfirmationSheet::show(this, std::move(options));
  const bool confirmed = co_await std::move(ask);
  // Nothing is discarded if the user declined, or if the screen was destroyed while the sheet was
  // open. run needs a live screen.
  if (!self || !confirmed) co_return;
  const qint64 id = row.id;
  run([errors, id] { return errors->discard(id); });
}

// The choice is made inside the two sheet callbacks, not through the awaited result. Each callback
// checks self, because the sheet can outlive the screen.
QCoro::Task<void> SyncErrorsScreen::resolveConflict(SyncQueueData row) {
  QPointer<SyncErrorsScreen> self(this);
  SyncErrorsNotifier* errors = errors_;
  const qint64 id = row.id;
  auto* sheet = new ConflictSheet(
      ConflictEvent{row.id, row.entityType},
      [self, errors, id] {
        if (self) self->run([errors, id] { return errors->keepMyVersion(id); });
      },
      [self, errors, id] {
        if (self) self->run([errors, id] { return errors->useServerVersion(id); });
      });
  // The sheet's bool result is awaited only to keep this task running until the sheet closes. Its
  // value is not used.
  auto closed = showAppBottomSheet<bool>(this, sheet, ConflictSheet::sheetOptions());
  co_await std::move(closed);
}
