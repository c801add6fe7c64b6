/*
 * Builds one card of the sync errors list from a queued write row. The card shows a badge, the
 * entity and its age, the endpoint, and the error text when there is one. Below sit Discard and
 * either Resolve for a conflict or Retry otherwise, each forwarding to one of the card's own
 * signals. The card paints its own rounded frame, whose border colour follows whether the row is a
 * conflict.
 */
#include "screens/sync/sync_error_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "platform/clock.h"
#include "providers/sync_errors_provider.h"
#include "screens/sync/sync_colors.h"
#include "screens/sync/text_panel.h"
#include "screens/sync/tint_badge.h"
#include "screens/sync/tone_button.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "widgets/text_label.h"

SyncErrorCard::SyncErrorCard(SyncQueueData row, QWidget* parent) : QWidget(parent), row_(std::move(row)) {
  setObjectName(QStringLiteral("syncErrorCard"));
  // Keeps the row's id readable from the widget itself.
  setProperty("queueId", row_.id);
  const bool conflict = isConflict();
  // Only an exact, case-sensitive "POST" picks the info colour; every other method gets warning.
  const bool post = row_.httpMethod == QLatin1String("POST");

  // A conflict shows CONFLICT in warning colours with a weight of 1.0. Other rows show their HTTP
  // method in a single colour for both text and tint, with a weight of 0.10.
  auto* badge = conflict ? new TintBadge(QStringLiteral("CONFLICT"), &SyncColors::warning,
                                         &SyncColors::warningContainer, 1.0, this)
                         : new TintBadge(row_.httpMethod, post ? &SyncColors::info : &SyncColors::warning,
                                         post ? &SyncColors::info : &SyncColors::warning, 0.10, this);
  badge->setObjectName(QStringLiteral("syncErrorBadge"));

  auto* entity = makeLabel(this, "rowTitle", entityLabel(row_.entityType));
  entity->setObjectName(QStringLiteral("syncErrorEntity"));
  // The horizontal size hint is ignored, so a long entity name does not widen the card; the
  // endpoint label below does the same.
  entity->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* age = makeLabel(this, "detailSmall", formatDate(row_.createdAt), "muted");
  age->setObjectName(QStringLiteral("syncErrorAge"));

  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  first->addWidget(badge, 0, Qt::AlignVCenter);
  first->addWidget(entity, 1);
  first->addWidget(age, 0, Qt::AlignVCenter);

  auto* endpoint = makeLabel(this, "detail", row_.endpoint, "muted");
  endpoint->setObjectName(QStringLiteral("syncErrorEndpoint"));
  endpoint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 12);
  column->setSpacing(6);
  column->addLayout(first);
  column->addWidget(endpoint);

  // A missing message and an empty one both leave the panel out.
  const QString error = row_.errorMessage.value_or(QString());
  if (!error.isEmpty()) {
    auto* message = new TextPanel(error, conflict ? &SyncColors::warning : &SyncColors::error,
                                  conflict ? &SyncColors::warningContainer : &SyncColors::errorContainer, this);
    message->setObjectName(QStringLiteral("syncErrorMessage"));
    message->setFont(AppTextStyle{12, 400, 0, 1.3}.font());
    // Long errors are cut to three lines inside the panel.
    message->setMaxLines(3);
    message->setPadding(10);
    message->setCornerRadius(8);
    column->addSpacing(4);
    column->addWidget(message);
  }

  auto* discard = new ToneButton(QStringLiteral("Discard"), QStringLiteral("delete"), ToneButton::Tone::error,
                                 ToneButton::Kind::text, this);
  discard->setObjectName(QStringLiteral("syncErrorDiscard"));
  connect(discard, &QPushButton::clicked, this, &SyncErrorCard::discardPressed);
  // Set on both branches below; only its label, icon, tone and signal differ.
  ToneButton* primary;
  if (conflict) {
    primary = new ToneButton(QStringLiteral("Resolve"), QStringLiteral("compare_arrows"), ToneButton::Tone::warning,
                             ToneButton::Kind::filled, this);
    primary->setObjectName(QStringLiteral("syncErrorResolve"));
    connect(primary, &QPushButton::clicked, this, &SyncErrorCard::resolvePressed);
  } else {
    primary = new ToneButton(QStringLiteral("Retry"), QStringLiteral("refresh"), ToneButton::Tone::primary,
                             ToneButton::Kind::filled, this);
    primary->setObjectName(QStringLiteral("syncErrorRetry"));
    connect(primary, &QPushButton::clicked, this, &SyncErrorCard::retryPressed);
  }
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  actions->addWidget(discard);
  actions->addWidget(primary);
  column->addSpacing(2);
  column->addLayout(actions);
}

bool SyncErrorCard::isConflict() const { return isSyncConflict(row_); }

// A row created 90 minutes ago gives 5400 / 60 = 90 minutes, shown as "1h ago"; 1500 minutes shows
// as "1d ago". A createdAt after now gives negative minutes, which falls under 60 and prints as,
// for example, "-5m ago".
QString SyncErrorCard::formatDate(const QDateTime& createdAt) {
  // Whole units, truncated toward zero.
  const qint64 minutes = createdAt.secsTo(Clock::instance().now()) / 60;
  if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
  if (minutes < 24LL * 60) return QString::number(minutes / 60) + QStringLiteral("h ago");
  return QString::number(minutes / (24LL * 60)) + QStringLiteral("d ago");
}

// Unlike ConflictSheet::entityLabel, this keeps the casing: "sale_order" becomes "sale order".
QString SyncErrorCard::entityLabel(const QString& entityType) {
  return QString(entityType).replace(QLatin1Char('_'), QLatin1Char(' '));
}

void SyncErrorCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Conflict cards get a 1 px warning-container border and the others an error-container one, both
  // on a surface fill.
  p.setPen(QPen(isConflict() ? SyncColors::warningContainer(this) : SyncColors::errorContainer(this), 1));
  p.setBrush(SyncColors::surface(this));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
