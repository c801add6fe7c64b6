/*
 * Builds the More tab page: the profile card on top, then a box holding the session groups
 * (business, accounting) beside or above the settings, sync section and sign-out card, then the
 * version label. The constructor builds everything once except the session groups, which
 * buildSessionGroups replaces whenever the auth notifier fires, re-linking the Tab order each
 * time. arrange flips the box between side by side and stacked on resize and show, and changes
 * nothing unless the desktop test changes. Rows navigate through push, which reads the router from
 * the shared container; sign-out runs as a detached coroutine.
 */
#include "screens/more/more_tab.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/failure_of.h"
#include "platform/provider_container.h"
#include "providers/app_update_provider.h"
#include "providers/auth_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/more/menu_group.h"
#include "screens/more/profile_card.h"
#include "screens/more/settings_rows.h"
#include "screens/more/sign_out_sheet.h"
#include "screens/more/sync_section.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_layout.h"
#include "widgets/app_toast.h"
#include "widgets/appearance_selector.h"
#include "widgets/tab_order.h"
#include "widgets/text_label.h"

namespace {

constexpr int kMaxContentWidth = 1040;
// The content column's bottom margin with no reserve; setBottomReserve adds its pixels to this, so
// a reserve of 56 gives a margin of 72.
constexpr int kBottomPadding = 16;

// A caption and its card, 4 apart.
QWidget* captioned(QLabel* caption, QWidget* card, QWidget* parent) {
  // Both widgets are re-parented into the new box, so callers may create them with no parent, as
  // the makeSectionLabel(..., nullptr) calls here do.
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  caption->setParent(box);
  card->setParent(box);
  column->addWidget(caption);
  column->addWidget(card);
  return box;
}

// The role text must equal "owner" exactly; no user, or any other role, including one differing
// only in letter case, gives false.
bool isOwnerRole(const AuthState& auth) { return auth.user && auth.user->role == QLatin1String("owner"); }

}  // namespace

MoreTab::MoreTab(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("more"), .maxWidth = kMaxContentWidth, .dismissesKeyboard = false},
           parent),
      container_(container) {
  setObjectName(QStringLiteral("moreTab"));
  setTitle(QStringLiteral("More"));

  // The rows keep their own spacing: the column sets none of its own.
  QWidget* content = body()->parentWidget();
  content->setObjectName(QStringLiteral("moreContent"));
  // Kept so setBottomReserve can change this column's margins later.
  auto* column = contentColumn_ = body();
  column->setContentsMargins(16, 8, 16, kBottomPadding);
  column->setSpacing(0);

  profile_ = new ProfileCard([this] { push(Routes::profileEdit()); }, content);
  column->addWidget(profile_);
  column->addSpacing(24);

  // The left column holds only sessionSlot_, which stays empty until buildSessionGroups fills it
  // at the end of the constructor.
  auto* left = new QWidget(content);
  left->setObjectName(QStringLiteral("moreLeftColumn"));
  sessionSlot_ = new QVBoxLayout(left);
  sessionSlot_->setContentsMargins(0, 0, 0, 0);

  auto* right = new QWidget(content);
  right->setObjectName(QStringLiteral("moreRightColumn"));
  rightColumn_ = new QVBoxLayout(right);
  rightColumn_->setContentsMargins(0, 0, 0, 0);
  rightColumn_->setSpacing(0);

  settings_ = new MenuGroup;
  settings_->setObjectName(QStringLiteral("settingsGroup"));
  settings_->addRow(new LanguageRow(container_));
  settings_->addRow(new AppearanceSelector(container_));
  navigationStyle_ = new NavigationStyleRow(container_);
  // The divider that addRow returns is kept so arrange can hide it together with the
  // navigation-style row when the window is not desktop-wide.
  navigationDivider_ = settings_->addRow(navigationStyle_);
  auto* changePassword = menuRow("changePasswordRow", QStringLiteral("lock_reset"), QStringLiteral("Change Password"),
                                 std::nullopt, Routes::changePassword(false), settings_);
  settings_->addRow(changePassword);
  settings_->addRow(menuRow("helpSupportRow", QStringLiteral("help_outline"), QStringLiteral("Help & Support"),
                            std::nullopt, Routes::helpSupport(), settings_));
  settings_->addRow(new TutorialToggleRow(container_));
  // Created with no text; the relabel callback at the end of the constructor fills it for the
  // current language and again on each change.
  settingsLabel_ = makeSectionLabel(QString(), nullptr);
  rightColumn_->addWidget(captioned(settingsLabel_, settings_, right));
  rightColumn_->addSpacing(20);

  sync_ = new SyncSection(container_);
  rightColumn_->addWidget(captioned(makeSectionLabel(QStringLiteral("Sync"), nullptr), sync_, right));
  rightColumn_->addSpacing(24);

  auto* signOutCard = new MenuGroup(right);
  signOutCard->setObjectName(QStringLiteral("signOutTile"));
  auto* signOut = new MenuRow(
      QStringLiteral("logout"), QStringLiteral("Sign Out"), std::nullopt,
      [this] { detach(confirmAndSignOut(), QStringLiteral("sign out")); }, signOutCard);
  signOut->setObjectName(QStringLiteral("signOutRow"));
  signOut->setErrorTone();
  signOut->setChevronVisible(false);
  signOutCard->addRow(signOut);
  rightColumn_->addWidget(signOutCard);
  rightColumn_->addStretch(1);

  // Starts top to bottom; the arrange call at the end of the constructor sets the real direction,
  // and both columns take stretch 1, so side by side they split the width evenly.
  columns_ = new QBoxLayout(QBoxLayout::TopToBottom);
  columns_->addWidget(left, 1, Qt::AlignTop);
  columns_->addWidget(right, 1, Qt::AlignTop);
  column->addLayout(columns_);
  column->addSpacing(24);

  version_ = makeLabel(content, "bodySmall", {}, "muted");
  version_->setObjectName(QStringLiteral("versionLabel"));
  version_->setAlignment(Qt::AlignCenter);
  const QString label = container_.read(appVersionLabelProvider);
  // An empty label from the provider falls back to a fixed name, so the line is never blank.
  version_->setText(label.isEmpty() ? QStringLiteral("Zorvek") : label);
  column->addWidget(version_);
  column->addStretch(1);

  relabelOnLanguageChange(this, [this](const AppLocalizations& l) {
    settingsLabel_->setText(l.text(QStringLiteral("Settings"), QStringLiteral("Mipangilio")));
  });
  // Every auth change rebuilds the session groups; the direct call that follows fills them for the
  // state at construction.
  watchNotifier(container_.read(authProvider), this, [this] { buildSessionGroups(); });
  buildSessionGroups();
  // arranged_ is still false here, so this first call always applies a direction, spacing and
  // navigation-row visibility.
  arrange();
}

MenuRow* MoreTab::menuRow(const char* name, const QString& icon, const QString& title, std::optional<QString> subtitle,
                          QString location, QWidget* parent) {
  auto* row = new MenuRow(
      icon, title, std::move(subtitle), [this, location] { push(location); }, parent);
  row->setObjectName(QLatin1String(name));
  return row;
}

void MoreTab::buildSessionGroups() {
  const AuthState& auth = container_.read(authProvider).state();
  profile_->setSession(auth);

  if (sessionGroups_) {
    // Out of sight at once; the new groups take its place in the same pass.
    sessionGroups_->hide();
    sessionGroups_->deleteLater();
  }
  // The holder has no parent until sessionSlot_->addWidget places it in the left column.
  auto* holder = sessionGroups_ = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(20);

  auto* business = new MenuGroup;
  business->setObjectName(QStringLiteral("businessGroup"));
  std::optional<QString> tenantName;
  // A tenant whose name is empty gives no subtitle rather than an empty one; the same holds for
  // the branch below.
  if (auth.tenant && !auth.tenant->name.isEmpty()) tenantName = auth.tenant->name;
  business->addRow(menuRow("companyProfileRow", QStringLiteral("business"), QStringLiteral("Company Profile"),
                           tenantName, Routes::businessEdit(), business));
  business->addRow(menuRow("customersRow", QStringLiteral("people"), QStringLiteral("Customers"), std::nullopt,
                           Routes::customers(), business));
  // Branches, staff and audit log appear only for the owner role; other users see just Company
  // Profile and Customers here.
  if (isOwnerRole(auth)) {
    std::optional<QString> branchName;
    if (auth.activeBranch && !auth.activeBranch->name.isEmpty()) branchName = auth.activeBranch->name;
    business->addRow(menuRow("branchesRow", QStringLiteral("store"), QStringLiteral("Branches"), branchName,
                             Routes::branches(), business));
    business->addRow(menuRow("staffRow", QStringLiteral("groups"), QStringLiteral("Staff Management"), std::nullopt,
                             Routes::staff(), business));
    business->addRow(menuRow("auditLogRow", QStringLiteral("history"), QStringLiteral("Audit Log"),
                             QStringLiteral("See who changed what and when"), Routes::auditLogs(), business));
  }
  column->addWidget(captioned(makeSectionLabel(QStringLiteral("Business"), nullptr), business, holder));

  auto* accounting = new MenuGroup;
  accounting->setObjectName(QStringLiteral("accountingGroup"));
  // Reports and invoices need the "reports:view" permission; Tax Settings, added after this block,
  // shows for everyone.
  if (auth.hasPermission(QStringLiteral("reports:view"))) {
    accounting->addRow(menuRow("reportsRow", QStringLiteral("assessment"), QStringLiteral("Reports"), std::nullopt,
                               Routes::reports(), accounting));
    // The one way to the invoices on a desktop: nothing else in the shell opens them.
    MenuRow* invoices =
        menuRow("invoicesRow", QStringLiteral("description"), QString(), std::nullopt, Routes::invoices(), accounting);
    relabelOnLanguageChange(invoices, [invoices](const AppLocalizations& l) {
      invoices->setTitle(l.text(QStringLiteral("Invoices"), QStringLiteral("Ankara")));
    });
    accounting->addRow(invoices);
  }
  accounting->addRow(menuRow("taxSettingsRow", QStringLiteral("request_quote"), QStringLiteral("Tax Settings"),
                             std::nullopt, Routes::taxRates(), accounting));
  column->addWidget(captioned(makeSectionLabel(QStringLiteral("Accounting"), nullptr), accounting, holder));
  sessionSlot_->addWidget(holder);
  // Built after the settings, the rows would come after them in the Tab order: they go back
  // between the profile card and the settings, where they are seen.
  const QList<QWidget*> settingsStops = tabStopsIn(settings_);
  // The chain runs the profile's stops, every stop in the new holder, then only the first settings
  // stop, joining the settings' own order without re-linking it.
  chainTabOrder(tabStopsIn(profile_) + tabStopsIn(holder) + settingsStops.mid(0, 1));
}

QStringList MoreTab::rowTitles() const {
  QStringList titles;
  // The session groups come first, then the settings; the sync section and sign-out card are not
  // searched.
  for (const QWidget* group : {static_cast<const QWidget*>(sessionGroups_), static_cast<const QWidget*>(settings_)})
    for (MenuRow* row : group->findChildren<MenuRow*>())
      if (row->isVisibleTo(group)) titles << row->title();
  return titles;
}

void MoreTab::arrange() {
  const bool desktop = AppLayout::isDesktop(this);
  // Only the first call and a change of the desktop test go past here, so resizes within one mode
  // do no layout work.
  if (arranged_ && desktop == twoColumns_) return;
  arranged_ = true;
  twoColumns_ = desktop;
  columns_->setDirection(desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  columns_->setSpacing(desktop ? 24 : 20);
  // The navigation-style choice appears only on desktop; in one column both the row and its
  // divider hide.
  navigationStyle_->setVisible(desktop);
  navigationDivider_->setVisible(desktop);
}

void MoreTab::setBottomReserve(int pixels) {
  QMargins m = contentColumn_->contentsMargins();
  // Unchanged margins return early, so repeated calls with the same reserve cause no relayout.
  if (m.bottom() == kBottomPadding + pixels) return;
  m.setBottom(kBottomPadding + pixels);
  contentColumn_->setContentsMargins(m);
}

void MoreTab::resizeEvent(QResizeEvent* e) {
  Page::resizeEvent(e);
  arrange();
}

void MoreTab::showEvent(QShowEvent* e) {
  Page::showEvent(e);
  arrange();
}

void MoreTab::push(const QString& location) { container_.read(routerProvider).pushDetached(location); }

QCoro::Task<> MoreTab::confirmAndSignOut() {
  // The tab may be destroyed during either await; the guard turns into null then, and each resume
  // checks it before touching this.
  QPointer<MoreTab> self(this);
  auto ask = SignOutSheet::ask(this);
  const bool confirmed = co_await std::move(ask);
  // A declined sheet, or a tab gone while it was open, ends here without signing out.
  if (!confirmed || !self) co_return;
  // Sign-out ends the session even when a step fails: sign-in comes next either way, and the
  // failure's text shows over it.
  AuthNotifier* auth = &container_.read(authProvider);
  // failureOf makes logout's outcome a std::exception_ptr, which the code then reads as a value; a
  // non-null pointer marks a failure.
  auto logout = failureOf(auth->logout());
  const std::exception_ptr failure = co_await std::move(logout);
  if (!self) co_return;
  // The login route is opened whether or not logout failed, and before the toast, so the toast
  // shows over the sign-in screen.
  container_.read(routerProvider).goDetached(Routes::login());
  if (failure) showAppToast(this, AppLocalizations::of(this).failureText(failure), true);
}
