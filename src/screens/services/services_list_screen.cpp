#include "screens/services/services_list_screen.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/services_provider.h"
#include "screens/services/service_form_screen.h"
#include "screens/services/service_tile.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/load_states.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/search_field.h"
#include "widgets/shimmer.h"

namespace {

constexpr int kGap = 12;

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Out of the list at once (no longer found or focused), deleted once its events are done.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

}  // namespace

ServicesListScreen::ServicesListScreen(ProviderContainer& container, QWidget* parent)
    : Page(container,
           {.name = QStringLiteral("ServicesList"), .maxWidth = QWIDGETSIZE_MAX, .scrolls = false, .hasAppBar = false},
           parent),
      services_(container.read(servicesProvider)) {
  auto* content = new QWidget;
  topRow_ = new QWidget(content);
  auto* top = new QHBoxLayout(topRow_);
  top->setSpacing(kGap);
  search_ = new QLineEdit(topRow_);
  search_->setObjectName(QStringLiteral("servicesSearchField"));
  search_->setMinimumHeight(44);
  clearSearch_ = addSearchDecorations(search_, QStringLiteral("servicesSearchClear"));
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { services_.setSearchQuery(text); });
  // The state may hold a search the field never saw (a list built anew): clear both.
  connect(clearSearch_, &QAction::triggered, this, [this] {
    search_->clear();
    services_.setSearchQuery(QString());
  });
  newButton_ = new QPushButton(topRow_);
  newButton_->setObjectName(QStringLiteral("servicesNewButton"));
  newButton_->setCursor(Qt::PointingHandCursor);
  newButton_->setIconSize(QSize(18, 18));
  newButton_->setMinimumHeight(44);
  followTheme(newButton_,
              [this] { newButton_->setIcon(AppIcons::icon(QStringLiteral("add"), colors(newButton_).onPrimary, 18)); });
  connect(newButton_, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
  top->addWidget(search_, 1);
  top->addWidget(newButton_);

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("servicesList"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  tilesBody_ = new QWidget(scroll_);
  tilesBody_->setAutoFillBackground(false);
  auto* body = new QVBoxLayout(tilesBody_);
  body->setSpacing(0);
  scroll_->setWidget(tilesBody_);
  auto* pull = new PullToRefreshArea(scroll_, [this] { return pullRefresh(); });
  pull->setObjectName(QStringLiteral("servicesPull"));
  auto* loading = new ShimmerListBody(8);
  loading->setObjectName(QStringLiteral("servicesLoading"));
  states_ = new LoadStates({.name = QStringLiteral("servicesStates"),
                            .loading = loading,
                            .empty = MessageView::Options{.name = QStringLiteral("servicesEmpty"),
                                                          .icon = serviceIcon(),
                                                          .textName = QStringLiteral("servicesEmptyDetail"),
                                                          .actionName = QStringLiteral("servicesEmptyNew")}},
                           pull, content);
  QPushButton* emptyNew = states_->emptyView()->actionButton();
  emptyNew->setIconSize(QSize(18, 18));
  followTheme(emptyNew, [emptyNew] {
    emptyNew->setIcon(AppIcons::icon(QStringLiteral("add"), colors(emptyNew).onPrimary, 18));
  });
  connect(states_->emptyView(), &MessageView::actionPressed, this, [this] { openForm(std::nullopt); });

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(topRow_);
  column->addWidget(states_, 1);
  setContent(content);

  watchNotifier(services_, this, [this] { render(); });
  toastLoadErrors(services_, [](const ServicesState& s) { return s.errorMessage; }, [this] { services_.clearError(); });
  watchNotifier(container.read(authProvider), this, [this] {
    arrange();
    render();
  });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  arrange();
  render();
}

void ServicesListScreen::relabel() {
  const AppLocalizations& l = AppLocalizations::of(this);
  search_->setPlaceholderText(l.text(QStringLiteral("Search services…"), QStringLiteral("Tafuta huduma…")));
  search_->setAccessibleName(search_->placeholderText());
  const QString clear = l.text(QStringLiteral("Clear search"), QStringLiteral("Futa utafutaji"));
  clearSearch_->setText(clear);
  clearSearch_->setToolTip(clear);
  newButton_->setText(l.text(QStringLiteral("New Service"), QStringLiteral("Huduma Mpya")));
  newButton_->setAccessibleName(newButton_->text());
  MessageView* empty = states_->emptyView();
  empty->setTitle(l.text(QStringLiteral("No services yet"), QStringLiteral("Hakuna huduma bado")));
  empty->setText(l.text(QStringLiteral("Add services (e.g. delivery, repair) that you sell with flexible prices."),
                        QStringLiteral("Ongeza huduma (k.m. utoaji, ukarabati) unazouza kwa bei zinazobadilika.")));
  empty->actionButton()->setText(newButton_->text());
  empty->actionButton()->setAccessibleName(newButton_->text());
}

bool ServicesListScreen::canManage() const {
  return container().read(authProvider).state().hasPermission(QStringLiteral("services:manage"));
}

void ServicesListScreen::render() {
  const ServicesState& s = services_.state();
  clearSearch_->setVisible(!s.searchQuery.isEmpty());
  const QList<Service> shown = s.filtered();
  states_->emptyView()->actionButton()->setVisible(canManage());
  states_->showLoad({.loading = s.isLoading, .empty = shown.isEmpty()});
  if (states_->shown() == LoadStates::Shown::content) renderTiles(shown);
}

void ServicesListScreen::renderTiles(const QList<Service>& services) {
  const bool wide = AppLayout::isDesktop(this);
  const bool manage = canManage();
  if (tilesBuilt_ && services == shownServices_ && wide == shownWide_ && manage == shownManage_) return;
  tilesBuilt_ = true;
  shownServices_ = services;
  shownWide_ = wide;
  shownManage_ = manage;
  // A fresh grid each time, so no row or column keeps the stretch of an older arrangement.
  clearLayout(tilesBody_->layout());
  auto* grid = new QWidget(tilesBody_);
  grid->setObjectName(wide ? QStringLiteral("servicesGrid") : QStringLiteral("servicesColumn"));
  auto* cells = new QGridLayout(grid);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setSpacing(wide ? kGap : 0);
  const int padding = AppLayout::pagePadding(this);
  if (wide)
    tilesBody_->layout()->setContentsMargins(padding, 16, padding, 24);
  else
    tilesBody_->layout()->setContentsMargins(16, 16, 16, 16);
  const int columns = wide ? 2 : 1;
  QWidget* previous = newButton_;
  for (int i = 0; i < services.size(); ++i) {
    std::function<void()> onTap;
    if (manage) onTap = [this, service = services[i]] { openForm(service); };
    auto* tile = new ServiceTile(services[i], wide, std::move(onTap), grid);
    cells->addWidget(tile, i / columns, i % columns);
    // Tab walks the tiles in reading order, after the top row.
    if (tile->focusPolicy() != Qt::NoFocus) {
      QWidget::setTabOrder(previous, tile);
      previous = tile;
    }
  }
  for (int c = 0; c < columns; ++c) cells->setColumnStretch(c, 1);
  auto* body = static_cast<QVBoxLayout*>(tilesBody_->layout());
  body->addWidget(grid);
  body->addStretch(1);
}

void ServicesListScreen::arrange() {
  const bool wide = AppLayout::isDesktop(this);
  const int padding = AppLayout::pagePadding(this);
  topRow_->layout()->setContentsMargins(padding, wide ? 20 : 8, padding, 0);
  newButton_->setVisible(wide && canManage());
}

void ServicesListScreen::resizeEvent(QResizeEvent* e) {
  Page::resizeEvent(e);
  arrange();
  render();
}

void ServicesListScreen::showEvent(QShowEvent* e) {
  Page::showEvent(e);
  arrange();
  render();
}

void ServicesListScreen::openForm(std::optional<Service> service) {
  // Read at the tap: the session may have lost the key since the tiles were built.
  if (!canManage()) return;
  ServiceFormScreen::open(container(), std::move(service));
}

QCoro::Task<> ServicesListScreen::pullRefresh() {
  ServicesNotifier* services = &services_;
  auto seeding = services->seedFromServer();
  co_await std::move(seeding);
}
