/*
 * Builds the audit log page: a sideways-scrolling row of filter chips over a list view that uses
 * AuditLogModel and AuditTileDelegate, wrapped in pull-to-refresh and a LoadStates that switches
 * between a shimmer skeleton, an empty message and the list. The AuditLogNotifier is the single
 * source of state. render() copies its filters into the chips and its items into the model on
 * every change. The two pickers run as detached coroutines, one at a time, and write their result
 * back through setFilters(), which in turn triggers render().
 */
#include "screens/audit/audit_log_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/detach.h"
#include "providers/audit_log_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/audit/audit_log_model.h"
#include "screens/audit/audit_tile_delegate.h"
#include "screens/audit/audit_widgets.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/date_range_picker_dialog.h"
#include "widgets/load_states.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/read_ahead.h"
#include "widgets/responsive_body.h"
#include "widgets/shimmer.h"
#include "widgets/text_label.h"
#include "widgets/uniform_row_view.h"

namespace {

constexpr int kMaxBodyWidth = 1080;

// The first day the date picker offers.
QDate firstAuditDay() { return {2024, 1, 1}; }

}  // namespace

AuditLogScreen::AuditLogScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("auditLog"), .maxWidth = kMaxBodyWidth, .scrolls = false}, parent),
      log_(container.read(auditLogProvider)) {
  setTitle(QStringLiteral("Audit Log"));
  QToolButton* refresh = addIconAction(QStringLiteral("refresh"), QStringLiteral("auditLogRefresh"));
  refresh->setAccessibleName(QStringLiteral("Refresh"));
  refresh->setToolTip(QStringLiteral("Refresh"));
  // The refresh is detached: the button doesn't wait for it, and render() shows the result when
  // the notifier changes.
  connect(refresh, &QToolButton::clicked, this, [this] { detach(log_.refresh(), QStringLiteral("audit log refresh")); });

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("auditLogContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 16, 0);
  column->setSpacing(12);

  // The filter row scrolls sideways on a narrow window.
  auto* filters = new QWidget;
  filters->setObjectName(QStringLiteral("auditFilterRow"));
  auto* row = new QHBoxLayout(filters);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(8);
  actionChip_ = new AuditChip(QStringLiteral("filter_list"), filters);
  actionChip_->setObjectName(QStringLiteral("auditActionChip"));
  connect(actionChip_, &AuditChip::clicked, this, &AuditLogScreen::pickAction);
  dateChip_ = new AuditChip(QStringLiteral("date_range"), filters);
  dateChip_->setObjectName(QStringLiteral("auditDateChip"));
  connect(dateChip_, &AuditChip::clicked, this, &AuditLogScreen::pickDateRange);
  clear_ = new QPushButton(QStringLiteral("Clear"), filters);
  clear_->setObjectName(QStringLiteral("auditClearFilters"));
  clear_->setAccessibleName(QStringLiteral("Clear"));
  setVariant(clear_, Variant::toneTextError);
  clear_->setCursor(Qt::PointingHandCursor);
  // The icon is rebuilt when the theme changes, so its error colour follows the theme.
  followTheme(clear_, [this] { clear_->setIcon(AppIcons::icon(QStringLiteral("close"), colors(clear_).error, 18)); });
  connect(clear_, &QPushButton::clicked, this, [this] { log_.clearFilters(); });
  row->addWidget(actionChip_);
  row->addWidget(dateChip_);
  row->addWidget(clear_);
  row->addStretch(1);
  auto* filterScroll = new QScrollArea;
  filterScroll->setObjectName(QStringLiteral("auditFilterScroll"));
  filterScroll->setWidget(filters);
  filterScroll->setWidgetResizable(true);
  filterScroll->setFrameShape(QFrame::NoFrame);
  filterScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  filterScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The fixed height and the vertical bar turned off keep the chip row one line tall. Only
  // sideways scrolling is possible.
  filterScroll->setFixedHeight(44);
  filterScroll->setFocusPolicy(Qt::NoFocus);
  filterScroll->viewport()->setAutoFillBackground(false);
  filters->setAutoFillBackground(false);
  column->addWidget(filterScroll);

  list_ = new UniformRowView;
  list_->setObjectName(QStringLiteral("auditLogList"));
  list_->setAccessibleName(QStringLiteral("Audit entries"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  // Uniform sizes match the delegate, which gives every row the same height.
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  setVariant(list_, Variant::cardList);
  // Parented to the list, so the model is destroyed with the view.
  model_ = new AuditLogModel(list_);
  list_->setModel(model_);
  list_->setItemDelegate(new AuditTileDelegate(list_));
  // Clicks and activation, for example from the keyboard, both go to openEntry().
  connect(list_, &QListView::clicked, this, &AuditLogScreen::openEntry);
  connect(list_, &QListView::activated, this, &AuditLogScreen::openEntry);
  // The first callback allows a page load only when the server reports more entries and no load or
  // page load is running, so page fetches never overlap. The second callback starts the next page.
  model_->setSource(
      [this] {
        const AuditLogState& s = log_.state();
        return s.hasMore && !s.isLoadingMore && !s.isLoading;
      },
      [this] { detach(log_.loadMore(), QStringLiteral("audit log page")); });
  new ReadAhead(list_, kLoadMoreDistance);
  listPull_ = new PullToRefreshArea(list_, [this] { return pullRefresh(); });
  listPull_->setObjectName(QStringLiteral("auditListPull"));
  auto* skeleton = new ShimmerListBody(8);
  skeleton->setObjectName(QStringLiteral("auditLogSkeleton"));
  // `pullEmpty` lets a pull on the empty message refresh too, not only a pull on the list.
  states_ = new LoadStates({.name = QStringLiteral("auditLogStates"),
                            .loading = skeleton,
                            .empty = MessageView::Options{.name = QStringLiteral("auditLogEmpty"),
                                                          .icon = QStringLiteral("history"),
                                                          .title = QStringLiteral("No activity in this range"),
                                                          .text = QStringLiteral("Adjust filters or pull to refresh."),
                                                          .hasAction = false,
                                                          .textName = QStringLiteral("auditLogEmptyDetail")},
                            .keepsContent = true,
                            .pullEmpty = [this] { return pullRefresh(); }},
                           listPull_);
  column->addWidget(states_, 1);

  setContent(new ResponsiveBody(content, kMaxBodyWidth));

  watchNotifier(log_, this, [this] { render(); });
  // Each load error is shown as a toast and then cleared in the notifier.
  toastLoadErrors(log_, [](const AuditLogState& s) { return s.errorMessage; }, [this] { log_.clearError(); });
  render();
}

// The first load starts when the page is first shown, not when it is built.
void AuditLogScreen::onFirstShow() { log_.open(); }

// The date chip is highlighted on `startDate` alone. "Clear" shows when any filter is set. The
// progress row is only added under existing items, so an empty list shows the skeleton or the
// empty view instead of a lone ring.
void AuditLogScreen::render() {
  const AuditLogState& s = log_.state();
  actionChip_->setLabel(s.filters.action ? *s.filters.action : QStringLiteral("All actions"));
  actionChip_->setHighlighted(s.filters.action.has_value());
  dateChip_->setLabel(audit::dateChipLabel(s.filters.startDate, s.filters.endDate));
  dateChip_->setHighlighted(s.filters.startDate.has_value());
  clear_->setVisible(!s.filters.isEmpty());

  model_->setEntries(s.items);
  model_->setLoadingMore(s.isLoadingMore && !s.items.isEmpty());
  states_->showLoad({.loading = s.isLoading, .empty = s.items.isEmpty()});
}

void AuditLogScreen::openEntry(const QModelIndex& index) {
  // Invalid indexes and the progress row open nothing.
  if (!index.isValid() || model_->isProgressRow(index.row())) return;
  container().read(routerProvider).pushDetached(Routes::auditLog(model_->entryAt(index.row()).id));
}

QCoro::Task<> AuditLogScreen::pullRefresh() {
  // The notifier outlives the screen; the pull only waits for it.
  AuditLogNotifier* log = &log_;
  co_await log->refresh();
}

void AuditLogScreen::pickAction() {
  // One `picking_` flag guards both pickers, so a second sheet or dialog can't open while one is
  // up.
  if (picking_) return;
  detach(runPickAction(), QStringLiteral("audit action picker"));
}

QCoro::Task<> AuditLogScreen::runPickAction() {
  // Used after the await to tell whether the screen was destroyed while the sheet was open. If it
  // was, nothing on `this` is touched, not even `picking_`.
  QPointer<AuditLogScreen> self(this);
  picking_ = true;
  // The current action is passed to the picker so it can start from it.
  const std::optional<QString> current = log_.state().filters.action;
  AppBottomSheetOptions options;
  options.presentation = OverlayPresentation::bottomSheet;
  options.objectName = QStringLiteral("auditActionSheet");
  auto sheet = showAppBottomSheet<ActionChoice>(this, new ActionPicker(current), options);
  const std::optional<ActionChoice> choice = co_await std::move(sheet);
  if (!self) co_return;
  picking_ = false;
  // A dismissed sheet, or a screen no longer shown, leaves the filters as they are.
  if (!choice || !isStillShown()) co_return;
  // The filters are read again after the await because they may have changed while the sheet was
  // open. Only the action is replaced.
  const AuditLogFilters next = log_.state().filters.copyWith({.action = choice->action});
  log_.setFilters(next);
}

void AuditLogScreen::pickDateRange() {
  if (picking_) return;
  detach(runPickDateRange(), QStringLiteral("audit date picker"));
}

QCoro::Task<> AuditLogScreen::runPickDateRange() {
  QPointer<AuditLogScreen> self(this);
  picking_ = true;
  // The dialog gets an initial range only when both ends are set.
  const AuditLogFilters& filters = log_.state().filters;
  std::optional<DateTimeRange> initial;
  if (filters.startDate && filters.endDate) initial = DateTimeRange{*filters.startDate, *filters.endDate};
  auto pick = DateRangePickerDialog::showFrom(this, firstAuditDay(), initial);
  const std::optional<DateTimeRange> range = co_await std::move(pick);
  if (!self) co_return;
  picking_ = false;
  if (!range || !isStillShown()) co_return;
  // Local midnight of the first day to 23:59:59 of the last, whole seconds.
  const DateTimeRange days = DateTimeRange::ofDays(range->start.date(), range->end.date());
  // Both dates are replaced together, and the action filter is kept.
  const AuditLogFilters next = log_.state().filters.copyWith({.startDate = days.start, .endDate = days.end});
  log_.setFilters(next);
}
