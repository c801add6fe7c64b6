/*
 * Assembles the services page. A top row holds the search field and a "New Service" button. Below
 * it, LoadStates switches between a shimmer placeholder, an empty message and the painted
 * ServiceListView inside a pull-to-refresh area. Changes to the notifier's state go through
 * render, which feeds the rows, the clear action, the empty view's button and the load state.
 * arrange responds to the window width and to the session: it picks wide or narrow tiles, and
 * whether the tiles and buttons can open the service form. fromTop_ is told about the rows before
 * a search changes them and again each time rows are shown.
 */
#include "screens/services/services_list_screen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/services_provider.h"
#include "screens/services/service_form_screen.h"
#include "screens/services/service_list_view.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/list_end_room.h"
#include "widgets/load_states.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/read_ahead.h"
#include "widgets/search_field.h"
#include "widgets/shimmer.h"

namespace {
// The spacing between the search field and the button in the top row.
constexpr int kGap = 12;
// How far ahead of the list's end the next page is read.
constexpr int kReadAhead = 600;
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
  // The clear action returned here is shown by render only while the query is not empty.
  clearSearch_ = addSearchDecorations(search_, QStringLiteral("servicesSearchClear"));
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { search(text); });
  // The state may hold a search the field never saw (a list built anew): clear both.
  connect(clearSearch_, &QAction::triggered, this, [this] {
    search_->clear();
    search(QString());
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

  list_ = new ServiceListView;
  list_->setObjectName(QStringLiteral("servicesList"));
  fromTop_ = SearchFromTop(list_);
  // The model asks the notifier whether more rows exist and asks it for the next page. The rows
  // themselves reach the model only through render.
  list_->services()->setSource([this] { return services_.state().hasMore; }, [this] { services_.loadMore(); });
  new ReadAhead(list_, kReadAhead);
  auto* pull = new PullToRefreshArea(list_, [this] { return pullRefresh(); });
  pull->setObjectName(QStringLiteral("servicesPull"));
  auto* loading = new ShimmerListBody(8);
  loading->setObjectName(QStringLiteral("servicesLoading"));
  // The loading body shows eight shimmer rows. The empty view's part names are given here, and its
  // texts in relabel.
  states_ = new LoadStates({.name = QStringLiteral("servicesStates"),
                            .loading = loading,
                            .empty = MessageView::Options{.name = QStringLiteral("servicesEmpty"),
                                                          .icon = serviceIcon(),
                                                          .textName = QStringLiteral("servicesEmptyDetail"),
                                                          .actionName = QStringLiteral("servicesEmptyNew")}},
                           pull, content);
  // The empty view's action gets the same 18-pixel add icon as newButton_, recoloured with the
  // theme.
  QPushButton* emptyNew = states_->emptyView()->actionButton();
  emptyNew->setIconSize(QSize(18, 18));
  followTheme(emptyNew, [emptyNew] {
    emptyNew->setIcon(AppIcons::icon(QStringLiteral("add"), colors(emptyNew).onPrimary, 18));
  });
  // Both new-service buttons pass no service to openForm, which checks the permission again.
  connect(states_->emptyView(), &MessageView::actionPressed, this, [this] { openForm(std::nullopt); });

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(topRow_);
  column->addWidget(states_, 1);
  setContent(content);

  // A change in the services state re-renders. A session change runs arrange first, because the
  // permission decides which buttons show and whether tiles open.
  watchNotifier(services_, this, [this] { render(); });
  // Load errors become toasts. clearError is passed so the message can be taken out of the state
  // afterwards.
  toastLoadErrors(services_, [](const ServicesState& s) { return s.errorMessage; }, [this] { services_.clearError(); });
  watchNotifier(container.read(authProvider), this, [this] {
    arrange();
    render();
  });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  // arrange runs before the first render, so the list's mode and open action are set before any
  // rows arrive.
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
  list_->setAccessibleName(l.text(QStringLiteral("Services"), QStringLiteral("Huduma")));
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

void ServicesListScreen::search(const QString& text) {
  // Text equal to the stored query is dropped. After a clear, textChanged already sent the empty
  // text, so the clear action's own call ends here. If the field was already empty while the state
  // held a query, that second call is the one that clears the query.
  if (text == services_.state().searchQuery) return;
  // fromTop_ gets the current rows' data pointer before the query changes; render later hands it
  // the new pointer together with the loading flag.
  fromTop_.searching(services_.state().services.constData());
  services_.setSearchQuery(text);
}

void ServicesListScreen::render() {
  const ServicesState& s = services_.state();
  clearSearch_->setVisible(!s.searchQuery.isEmpty());
  list_->services()->setRows(s.services);
  fromTop_.shown(s.services.constData(), s.isLoading);
  // The empty view's button follows the permission on every render, because a session change also
  // re-renders.
  states_->emptyView()->actionButton()->setVisible(canManage());
  states_->showLoad({.loading = s.isLoading, .empty = s.services.isEmpty()});
}

void ServicesListScreen::arrange() {
  const bool wide = AppLayout::isDesktop(this);
  const int padding = AppLayout::pagePadding(this);
  // The top row uses the page's side padding, with 20 pixels above on a wide window and 8 on a
  // narrow one.
  topRow_->layout()->setContentsMargins(padding, wide ? 20 : 8, padding, 0);
  const bool manage = canManage();
  // The top button shows only on a wide window and for a user who may manage services. On a narrow
  // window a manager can still open services from the tiles.
  newButton_->setVisible(wide && manage);
  list_->setWide(wide, padding);
  // setOnOpen is called only when the permission differs from the list's current state, because
  // each call resets the cursor and repaints the viewport.
  if (manage != list_->isTappable()) {
    if (manage)
      list_->setOnOpen([this](const Service& service) { openForm(service); });
    else
      list_->setOnOpen({});
  }
}

void ServicesListScreen::resizeEvent(QResizeEvent* e) {
  Page::resizeEvent(e);
  arrange();
}

void ServicesListScreen::showEvent(QShowEvent* e) {
  Page::showEvent(e);
  arrange();
}

void ServicesListScreen::keepBottomClear(int pixels) {
  if (list_) ListEndRoom::set(list_, pixels);
}

void ServicesListScreen::openForm(std::optional<Service> service) {
  // Read at the tap: the session may have lost the key since the list was arranged.
  if (!canManage()) return;
  // The new-service buttons pass std::nullopt, and a tile passes the service it shows.
  ServiceFormScreen::open(container(), std::move(service));
}

QCoro::Task<> ServicesListScreen::pullRefresh() {
  // The notifier's address is taken before the await, and nothing of the screen is touched after
  // the seeding task resumes.
  ServicesNotifier* services = &services_;
  auto seeding = services->seedFromServer();
  co_await std::move(seeding);
}
