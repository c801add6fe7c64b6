/*
 * Shows one audit entry in a stacked widget with three pages: a spinner while loading, the error
 * text with "Retry", and a scrolling column of cards. The notifier for `id_` drives everything,
 * since each change of its state calls render(), which picks the page. The first show starts the
 * load. The cards are built once, from the first entry that arrives, and the entry page is shown
 * and then painted on two later turns of the event loop. The helpers in the unnamed namespace
 * build the header and detail cards as parentless widgets that the column layout then takes over.
 */
#include "screens/audit/audit_log_detail_screen.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/detach.h"
#include "providers/audit_log_provider.h"
#include "screens/audit/audit_widgets.h"
#include "screens/audit/changes_card.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/busy_spinner.h"
#include "widgets/responsive_body.h"
#include "widgets/long_text.h"
#include "widgets/text_label.h"

namespace {

// Used both as the page's max width and as the width limit of the inner ResponsiveContent, so the
// two stay the same.
constexpr int kMaxBodyWidth = 960;
// A timer this short runs on the loop's next turn, after the input and timers already due.
constexpr int kNextTurnMs = 1;
// These indexes only hold because the constructor adds the pages to `states_` in this order:
// loading, failed, scroll.
enum Shown { loadingPage = 0, errorPage = 1, entryPage = 2 };

// A round avatar with one character.
class InitialAvatar : public QWidget {
 public:
  // The fixed square size makes the ellipse drawn in paintEvent a circle.
  InitialAvatar(QString initial, QWidget* parent) : QWidget(parent), initial_(std::move(initial)) {
    setFixedSize(48, 48);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& c = colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.primaryContainer);
    p.drawEllipse(rect());
    p.setPen(c.onPrimaryContainer);
    p.setFont(AppTypography::titleLarge().font());
    p.drawText(rect(), Qt::AlignCenter, initial_);
  }

 private:
  QString initial_;
};

// The coroutine holds its own shared pointer to the notifier for as long as the load takes, so it
// doesn't depend on the screen's copy.
QCoro::Task<> loadEntry(std::shared_ptr<AuditEntryNotifier> entry, QString id) {
  auto load = entry->load(std::move(id));
  co_await std::move(load);
}

// A rounded card around `content`, 16 inside.
QWidget* card(QWidget* content) {
  auto* frame = new QFrame;
  setVariant(frame, Variant::card);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->addWidget(content);
  return frame;
}

// Builds the top card: the avatar and the name over the absolute time on one row, and the summary
// under them. The QHBoxLayout and QVBoxLayout are reparented when they are added to `column`.
QWidget* headerOf(const AuditLog& entry) {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("auditEntryHeader"));
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  auto* avatar = new InitialAvatar(audit::initialOf(entry.userName), header);
  avatar->setObjectName(QStringLiteral("auditEntryAvatar"));
  avatar->setAccessibleName(audit::initialOf(entry.userName));
  top->addWidget(avatar, 0, Qt::AlignTop);
  auto* who = new QVBoxLayout;
  who->setSpacing(2);
  QLabel* name = makeLabel(header, "titleMedium", LongText::shown(audit::nameOf(entry.userName)));
  name->setObjectName(QStringLiteral("auditEntryName"));
  name->setWordWrap(true);
  QLabel* when = makeLabel(header, "bodySmall", formatAbsoluteTime(entry.createdAt), "muted");
  when->setObjectName(QStringLiteral("auditEntryTime"));
  who->addWidget(name);
  who->addWidget(when);
  top->addLayout(who, 1);
  column->addLayout(top);
  auto* summary = new LongTextLabel("bodyLarge", entry.summary, header);
  summary->label()->setObjectName(QStringLiteral("auditEntrySummary"));
  column->addWidget(summary);
  return card(header);
}

// Builds a two-column card, with labels in a column at least 110 px wide and values stretching. It
// has 3 to 5 rows: resource id and IP get a row only when present, and user-agent always gets one,
// showing "—" when absent.
QWidget* metaOf(const AuditLog& entry) {
  auto* meta = new QWidget;
  meta->setObjectName(QStringLiteral("auditEntryMeta"));
  auto* grid = new QGridLayout(meta);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(10);
  grid->setColumnMinimumWidth(0, 110);
  grid->setColumnStretch(1, 1);
  int row = 0;
  // Captures `row` by reference, so each call fills the next grid row. The label's object name is
  // the value's name plus "Label", for example "auditMetaAction" and "auditMetaActionLabel".
  auto add = [&](const QString& label, const QString& value, const char* name) {
    QLabel* key = makeLabel(meta, "bodyMedium", label, "muted");
    key->setFixedWidth(110);
    key->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    auto* text = new LongTextLabel("bodyMedium", value, meta);
    text->label()->setObjectName(QLatin1String(name));
    grid->addWidget(key, row, 0, Qt::AlignTop);
    grid->addWidget(text, row, 1);
    ++row;
  };
  add(QStringLiteral("Action"), entry.action, "auditMetaAction");
  add(QStringLiteral("Resource"), entry.resourceType, "auditMetaResource");
  if (entry.resourceId) add(QStringLiteral("Resource ID"), *entry.resourceId, "auditMetaResourceId");
  if (entry.ipAddress) add(QStringLiteral("IP address"), *entry.ipAddress, "auditMetaIp");
  add(QStringLiteral("User-agent"), entry.userAgent.value_or(QStringLiteral("—")), "auditMetaUserAgent");
  return card(meta);
}

}  // namespace

// `id_` is declared before `entry_`, so it is already set when the provider is read with it here.
AuditLogDetailScreen::AuditLogDetailScreen(ProviderContainer& container, QString id, QWidget* parent)
    : Page(container, {.name = QStringLiteral("auditEntry"), .maxWidth = kMaxBodyWidth, .scrolls = false}, parent),
      id_(std::move(id)),
      entry_(container.read(auditEntryProvider, id_)) {
  setTitle(QStringLiteral("Audit Entry"));
  // The pages must be added in the order the Shown enum numbers them.
  states_ = new QStackedWidget;
  states_->setObjectName(QStringLiteral("auditEntryStates"));

  auto* loading = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loading);
  auto* spinner = new BusySpinner(32, 3, loading);
  spinner->setObjectName(QStringLiteral("auditEntryLoading"));
  spinner->setFixedSize(32, 32);
  loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
  states_->addWidget(loading);

  auto* failed = new QWidget;
  auto* failedLayout = new QVBoxLayout(failed);
  failedLayout->setSpacing(12);
  failedLayout->addStretch(1);
  error_ = makeLabel(failed, "bodyLarge", {}, "error");
  error_->setObjectName(QStringLiteral("auditEntryError"));
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  retry_ = new QPushButton(QStringLiteral("Retry"), failed);
  retry_->setObjectName(QStringLiteral("auditEntryRetry"));
  retry_->setAccessibleName(QStringLiteral("Retry"));
  setVariant(retry_, Variant::outlined);
  retry_->setCursor(Qt::PointingHandCursor);
  connect(retry_, &QPushButton::clicked, this, &AuditLogDetailScreen::load);
  failedLayout->addWidget(error_);
  failedLayout->addWidget(retry_, 0, Qt::AlignHCenter);
  failedLayout->addStretch(1);
  states_->addWidget(failed);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("auditEntryScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport and the column don't fill their backgrounds, so the page's own background shows
  // behind the cards.
  scroll->viewport()->setAutoFillBackground(false);
  column_ = new QWidget;
  column_->setObjectName(QStringLiteral("auditEntryBody"));
  column_->setAutoFillBackground(false);
  columnLayout_ = new QVBoxLayout(column_);
  columnLayout_->setContentsMargins(16, 16, 16, 16);
  columnLayout_->setSpacing(16);
  auto* responsive = new ResponsiveContent(column_, kMaxBodyWidth);
  responsive->setAutoFillBackground(false);
  scroll->setWidget(responsive);
  states_->addWidget(scroll);

  setContent(states_);
  // render() runs on every change of the notifier, and runs once now so the first frame matches
  // its current state.
  watchNotifier(*entry_, this, [this] { render(); });
  render();
}

AuditLogDetailScreen::~AuditLogDetailScreen() = default;

void AuditLogDetailScreen::onFirstShow() { load(); }

void AuditLogDetailScreen::load() {
  // The notifier is shared with its load: the load may end after the screen is gone.
  std::shared_ptr<AuditEntryNotifier> entry = entry_;
  detach(loadEntry(std::move(entry), id_), QStringLiteral("audit entry load"));
}

// A load in progress wins over everything else. An error, or a finished state with no entry, shows
// the error page, with empty text when there is no message. The first entry builds the cards and
// leaves the page switch to revealInTurns(). `built_` is never cleared, so later loads such as
// "Retry" switch straight to the cards already built.
void AuditLogDetailScreen::render() {
  const AuditEntryState& s = entry_->state();
  if (s.isLoading) {
    states_->setCurrentIndex(loadingPage);
    return;
  }
  if (s.errorMessage || !s.entry) {
    error_->setText(s.errorMessage.value_or(QString()));
    states_->setCurrentIndex(errorPage);
    return;
  }
  if (!built_) {
    built_ = true;
    build(*s.entry);
    revealInTurns();
    return;
  }
  states_->setCurrentIndex(entryPage);
}

// True in exactly the case where render() would show the entry page, so the delayed reveal can
// tell that a reload or failure came in between.
bool AuditLogDetailScreen::hasEntry() const {
  const AuditEntryState& s = entry_->state();
  return !s.isLoading && !s.errorMessage && s.entry;
}

// Building an entry, laying it out and painting it each cost a few milliseconds when its fields
// are long; done in the answer's turn of the event loop they held the window past a frame. So the
// page is shown (laid out) on a later turn with painting held, and painted on the turn after,
// behind timers: a posted call would run in the same turn as the events posted before it.
void AuditLogDetailScreen::revealInTurns() {
  QTimer::singleShot(kNextTurnMs, this, [this] {
    if (!hasEntry()) return;  // a reload has begun since
    // Disabling updates lets the page switch lay the cards out without painting them. Painting
    // happens when the second timer turns updates back on.
    setUpdatesEnabled(false);
    states_->setCurrentIndex(entryPage);
    QTimer::singleShot(kNextTurnMs, this, [this] { setUpdatesEnabled(true); });
  });
}

// The changes card is added only when the entry has changes that flatten to at least one row. The
// trailing stretch keeps the cards at the top when they are shorter than the view.
void AuditLogDetailScreen::build(const AuditLog& entry) {
  columnLayout_->addWidget(headerOf(entry));
  columnLayout_->addWidget(metaOf(entry));
  if (entry.changes && !ChangesCard::flatten(*entry.changes).empty())
    columnLayout_->addWidget(new ChangesCard(*entry.changes));
  columnLayout_->addStretch(1);
}
