#include "screens/sync/sync_errors_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/sync_errors_provider.h"
#include "router/router_provider.h"
#include "screens/sync/conflict_sheet.h"
#include "screens/sync/sync_error_card.h"
#include "screens/sync/icon_tile.h"
#include "screens/sync/sync_colors.h"
#include "screens/sync/tone_button.h"
#include "sync/sync_engine.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/responsive_body.h"
#include "widgets/shimmer.h"

namespace {

enum Page { loadingPage = 0, errorPage = 1, emptyPage = 2, listPage = 3 };

// The top bar: flat, on the surface colour.
class TopBar : public QWidget {
 public:
  explicit TopBar(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("syncErrorsTopBar")); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colors(this).surface); }
};

// A back arrow in the on-surface colour, repainted with the theme.
class BackButton : public QToolButton {
 public:
  explicit BackButton(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("syncErrorsBack"));
    setAccessibleName(QStringLiteral("Back"));
    setToolTip(QStringLiteral("Back"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(24, 24));
    recolour();
  }

 protected:
  void changeEvent(QEvent* e) override {
    QToolButton::changeEvent(e);
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange) recolour();
  }

 private:
  void recolour() { setIcon(AppIcons::icon(QStringLiteral("arrow_back"), colors(this).onSurface)); }
};

QLabel* centredLabel(const QString& text, const AppTextStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(style.font());
  return label;
}

QWidget* emptyState(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("syncErrorsEmpty"));
  auto* icon =
      new IconTile(QStringLiteral("check_circle"), 48, 48, &SyncColors::success, &SyncColors::success, 0.0, 0, page);
  auto* title = centredLabel(QStringLiteral("No sync errors"), AppTextStyle{16, 600, 0, 1.4}, page);
  title->setObjectName(QStringLiteral("syncErrorsEmptyTitle"));
  auto* detail =
      centredLabel(QStringLiteral("All changes have been synced successfully."), AppTextStyle{13, 400, 0, 1.4}, page);
  detail->setObjectName(QStringLiteral("syncErrorsEmptyDetail"));
  setTextTone(detail, "muted");
  auto* column = new QVBoxLayout(page);
  column->addStretch(1);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  column->addWidget(title);
  column->addSpacing(4);
  column->addWidget(detail);
  column->addStretch(1);
  return page;
}

}  // namespace

SyncErrorsScreen::SyncErrorsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("syncErrorsScreen"));

  auto* bar = new TopBar(this);
  bar->setFixedHeight(56);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 8, 12, 8);
  barRow->setSpacing(4);
  back_ = new BackButton(bar);
  back_->setVisible(false);
  connect(back_, &QToolButton::clicked, this, &SyncErrorsScreen::goBack);
  auto* title = new QLabel(QStringLiteral("Sync Errors"), bar);
  title->setObjectName(QStringLiteral("syncErrorsTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setFont(AppTypography::titleLarge().font());
  retryAll_ = new ToneButton(QStringLiteral("Retry all"), QStringLiteral("refresh"), ToneButton::Tone::primary,
                             ToneButton::Kind::text, bar);
  retryAll_->setObjectName(QStringLiteral("syncErrorsRetryAll"));
  retryAll_->setVisible(false);
  connect(retryAll_, &QPushButton::clicked, this, [this] { detach(errors_->retryAll(), QStringLiteral("retry all")); });
  barRow->addWidget(back_);
  barRow->addSpacing(8);
  barRow->addWidget(title, 1);
  barRow->addWidget(retryAll_);

  states_ = new QStackedWidget(this);
  states_->setObjectName(QStringLiteral("syncErrorsStates"));
  states_->addWidget(new ShimmerListBody(8, states_));
  error_ = centredLabel({}, AppTypography::bodyMedium(), states_);
  error_->setObjectName(QStringLiteral("syncErrorsError"));
  states_->addWidget(error_);
  states_->addWidget(emptyState(states_));

  auto* scroll = new QScrollArea(states_);
  scroll->setObjectName(QStringLiteral("syncErrorsList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listBody_ = new QWidget(scroll);
  listLayout_ = new QVBoxLayout(listBody_);
  listLayout_->setSpacing(8);
  listLayout_->addStretch(1);
  scroll->setWidget(listBody_);
  states_->addWidget(scroll);
  states_->setCurrentIndex(loadingPage);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar);
  column->addWidget(new ResponsiveBody(states_, 960, this), 1);
}

SyncErrorsScreen::~SyncErrorsScreen() = default;

void SyncErrorsScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (started_) return;
  started_ = true;
  // The way back exists when this page was opened over another one.
  back_->setVisible(container_.isCreated(routerProvider) && container_.read(routerProvider).canPop());
  QTimer::singleShot(0, this, &SyncErrorsScreen::startWatching);
}

void SyncErrorsScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int padding = AppLayout::pagePadding(this);
  listLayout_->setContentsMargins(padding, padding, padding, padding);
}

void SyncErrorsScreen::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), appBackground(this)); }

void SyncErrorsScreen::startWatching() {
  errors_ = &container_.read(syncErrorsProvider);
  watchNotifier(*errors_, this, [this] { showState(); });
  showState();
}

void SyncErrorsScreen::showState() {
  const SyncErrorsState& state = errors_->state();
  if (state.error) {
    showError(*state.error);
  } else if (!state.isLoading) {
    render(state.rows);
  }
}

void SyncErrorsScreen::showError(const QString& text) {
  rows_.clear();
  retryAll_->setVisible(false);
  error_->setText(text);
  states_->setCurrentIndex(errorPage);
}

void SyncErrorsScreen::render(std::vector<SyncQueueData> rows) {
  rows_ = std::move(rows);
  while (listLayout_->count() > 1) {
    QLayoutItem* item = listLayout_->takeAt(0);
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  int index = 0;
  for (const SyncQueueData& row : rows_) {
    auto* card = new SyncErrorCard(row, listBody_);
    const qint64 id = row.id;
    connect(card, &SyncErrorCard::retryPressed, this,
            [this, id] { detach(errors_->retry(id), QStringLiteral("retry")); });
    connect(card, &SyncErrorCard::discardPressed, this,
            [this, row] { detach(discardItem(row), QStringLiteral("discard")); });
    connect(card, &SyncErrorCard::resolvePressed, this,
            [this, row] { detach(resolveConflict(row), QStringLiteral("resolve")); });
    listLayout_->insertWidget(index++, card);
  }
  retryAll_->setVisible(!rows_.empty());
  states_->setCurrentIndex(rows_.empty() ? emptyPage : listPage);
}

void SyncErrorsScreen::goBack() {
  AppRouter& router = container_.read(routerProvider);
  if (router.canPop()) router.pop();
}

QCoro::Task<void> SyncErrorsScreen::discardItem(SyncQueueData row) {
  // The notifier lives as long as the container, so the choice survives a closed screen.
  SyncErrorsNotifier* errors = errors_;
  ConfirmationSheetOptions options{.title = QStringLiteral("Discard change?"),
                                   .message = QStringLiteral("This will permanently discard the failed ") +
                                              SyncErrorCard::entityLabel(row.entityType) +
                                              QStringLiteral(". This action cannot be undone."),
                                   .confirmLabel = QStringLiteral("Discard"),
                                   .isDestructive = true};
  auto ask = ConfirmationSheet::show(this, std::move(options));
  const bool confirmed = co_await std::move(ask);
  if (!confirmed) co_return;
  auto drop = errors->discard(row.id);
  co_await std::move(drop);
}

QCoro::Task<void> SyncErrorsScreen::resolveConflict(SyncQueueData row) {
  SyncErrorsNotifier* errors = errors_;
  const qint64 id = row.id;
  auto* sheet = new ConflictSheet(
      ConflictEvent{row.id, row.entityType},
      [errors, id] { detach(errors->keepMyVersion(id), QStringLiteral("keep my version")); },
      [errors, id] { detach(errors->useServerVersion(id), QStringLiteral("use server version")); });
  auto closed = ConflictSheet::open(this, sheet);
  co_await std::move(closed);
}
