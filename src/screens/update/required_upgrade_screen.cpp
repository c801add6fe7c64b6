/*
 * Lays out the screen that blocks the application while an update is required. It shows a logo,
 * the policy's title and message, a latest-version line, an update button and a text-style retry
 * button in one centred column. The two clicks are passed on as updateRequested and
 * retryRequested, and the screen does nothing else with them. Texts that follow the language are
 * set in the language callback, while the title and message come from the policy unchanged.
 * keyPressEvent swallows Escape and Back, and setBusy disables both buttons while the gate's retry
 * runs.
 */
#include "screens/update/required_upgrade_screen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "l10n/relabel_on_language_change.h"
#include "widgets/app_images.h"
#include "widgets/text_label.h"

namespace {

// Server texts: shown as they are (the factory's plain text), centred.
QLabel* centredLabel(const char* textStyle, const QString& text, QWidget* parent, const char* tone = nullptr) {
  QLabel* label = makeLabel(parent, textStyle, text, tone);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter);
  // The labels take no mouse or keyboard interaction, so their text cannot be selected or
  // followed.
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  return label;
}

}  // namespace

RequiredUpgradeScreen::RequiredUpgradeScreen(AppUpdatePolicy policy, QWidget* parent)
    : QWidget(parent), policy_(std::move(policy)) {
  setObjectName(QStringLiteral("requiredUpgradeScreen"));
  // Strong focus lets the gate give this screen the focus, so keyPressEvent sees Escape and Back.
  setFocusPolicy(Qt::StrongFocus);

  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("requiredUpgradeLogo"));
  logo->setPixmap(appImage(QStringLiteral("assets/zorvek-red-logo.png"), QSize(72, 72), devicePixelRatioF()));
  logo->setFixedSize(72, 72);

  auto* title = centredLabel("headlineSmall", policy_.title, this);
  title->setObjectName(QStringLiteral("requiredUpgradeTitle"));
  // A heavier headline than the style's.
  title->setFont(AppTypography::headlineSmall().withWeight(800).font());

  auto* message = centredLabel("bodyLarge", policy_.message, this, "muted");
  message->setObjectName(QStringLiteral("requiredUpgradeMessage"));

  latestVersion_ = centredLabel("bodySmall", {}, this);
  latestVersion_->setObjectName(QStringLiteral("requiredUpgradeLatestVersion"));

  update_ = new QPushButton(this);
  update_->setObjectName(QStringLiteral("requiredUpgradeUpdateButton"));
  update_->setDefault(true);
  update_->setMinimumHeight(48);
  update_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  retry_ = new QPushButton(this);
  retry_->setObjectName(QStringLiteral("requiredUpgradeRetryButton"));
  setVariant(retry_, Variant::text);

  connect(update_, &QPushButton::clicked, this, &RequiredUpgradeScreen::updateRequested);
  connect(retry_, &QPushButton::clicked, this, &RequiredUpgradeScreen::retryRequested);

  // The column keeps a readable width on a wide window; the button spans the column.
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(28, 28, 28, 28);
  auto* content = new QWidget(this);
  // On a wide window the column stops growing at 520 pixels. The update button, with its Expanding
  // policy, spans that width.
  content->setMaximumWidth(520);
  outer->addWidget(content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Equal stretches above and below centre the column vertically.
  column->addStretch(1);
  column->addWidget(logo, 0, Qt::AlignHCenter);
  column->addSpacing(28);
  column->addWidget(title);
  column->addSpacing(12);
  column->addWidget(message);
  column->addSpacing(10);
  column->addWidget(latestVersion_);
  column->addSpacing(32);
  column->addWidget(update_);
  column->addSpacing(10);
  column->addWidget(retry_, 0, Qt::AlignHCenter);
  column->addStretch(1);

  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    // The version name from the policy is appended after the translated prefix.
    latestVersion_->setText(l10n.text("Latest version: ", "Toleo la sasa: ") + policy_.latestVersionName);
    update_->setText(l10n.text("Update app", "Sasisha programu"));
    retry_->setText(l10n.text("Retry", "Jaribu tena"));
    update_->setAccessibleName(update_->text());
    retry_->setAccessibleName(retry_->text());
  });
}

void RequiredUpgradeScreen::setBusy(bool busy) {
  // Both buttons are switched together, so neither update nor a second retry can start while a
  // retry is running.
  update_->setEnabled(!busy);
  retry_->setEnabled(!busy);
}

void RequiredUpgradeScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The whole screen is filled with the app background, so the page underneath never shows
  // through.
  painter.fillRect(rect(), appBackground(this));
}

void RequiredUpgradeScreen::keyPressEvent(QKeyEvent* event) {
  // No way back past the block: Escape and Back are swallowed here.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back || event->matches(QKeySequence::Back)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}
