#include "screens/update/optional_update_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "providers/app_update_provider.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"

namespace {

// The centred grab handle on top of the sheet.
class GrabHandle : public QWidget {
 public:
  explicit GrabHandle(QWidget* parent) : QWidget(parent) { setFixedSize(40, 4); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors(this).outlineVariant);
    painter.drawRoundedRect(rect(), 2, 2);
  }
};

}  // namespace

OptionalUpdateSheet::OptionalUpdateSheet(AppUpdateNotifier& notifier, AppUpdatePolicy policy, QWidget* parent)
    : QWidget(parent), notifier_(notifier), policy_(std::move(policy)) {
  setObjectName(QStringLiteral("optionalUpdateSheet"));

  auto* title = new QLabel(policy_.title, this);
  title->setObjectName(QStringLiteral("optionalUpdateTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  title->setFont(AppTypography::titleLarge().withWeight(800).font());

  auto* message = new QLabel(policy_.message);
  message->setObjectName(QStringLiteral("optionalUpdateMessage"));
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  message->setFont(AppTypography::bodyMedium().font());

  auto* scroll = new QScrollArea(this);
  scroll->setWidget(message);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);

  later_ = new QPushButton(this);
  later_->setObjectName(QStringLiteral("optionalUpdateLaterButton"));
  setVariant(later_, Variant::text);
  updateNow_ = new QPushButton(this);
  updateNow_->setObjectName(QStringLiteral("optionalUpdateNowButton"));
  updateNow_->setDefault(true);

  connect(later_, &QPushButton::clicked, this, [this] {
    notifier_.dismissOptional(policy_);
    closeAppBottomSheet(this);
  });
  connect(updateNow_, &QPushButton::clicked, this, [this] { notifier_.openStore(policy_); });

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  actions->addStretch(1);
  actions->addWidget(later_);
  actions->addWidget(updateNow_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 10, 20, 20);
  column->setSpacing(0);
  column->addWidget(new GrabHandle(this), 0, Qt::AlignHCenter);
  column->addSpacing(18);
  column->addWidget(title);
  column->addSpacing(12);
  column->addWidget(scroll, 1);
  column->addSpacing(20);
  column->addLayout(actions);

  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    later_->setText(l10n.text("Later", "Baadaye"));
    updateNow_->setText(l10n.text("Update now", "Sasisha sasa"));
    later_->setAccessibleName(later_->text());
    updateNow_->setAccessibleName(updateNow_->text());
  });
}

QCoro::Task<> OptionalUpdateSheet::show(QWidget* context, AppUpdateNotifier& notifier, AppUpdatePolicy policy) {
  std::function<QWidget*()> builder = [&notifier, policy] { return new OptionalUpdateSheet(notifier, policy); };
  auto opened = showAppBottomSheet<bool>(context, std::move(builder), {.isDismissible = false, .enableDrag = false});
  co_await std::move(opened);
}
