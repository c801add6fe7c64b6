/*
 * Builds a centred column of a glyph, a title, a wrapped hint and a "New Service" button, set
 * between stretches. followTheme callbacks recolour the glyph and the button icon, and relabel
 * sets every text when the language changes. The button passes its clicks to the onNew callback
 * given at construction. setCanManage only shows or hides that button.
 */
#include "screens/services/services_empty_state.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "screens/services/services_list_screen.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/text_label.h"

ServicesEmptyState::ServicesEmptyState(std::function<void()> onNew, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("servicesEmpty"));
  auto* glyph = new QLabel(this);
  glyph->setAlignment(Qt::AlignCenter);
  // The pixmap is drawn at the label's device pixel ratio, so the 52-pixel glyph stays sharp on
  // high-density screens each time the callback redraws it.
  followTheme(glyph, [glyph] {
    glyph->setPixmap(AppIcons::pixmap(ServicesListScreen::serviceIcon(), 52, colors(glyph).outlineVariant,
                                      glyph->devicePixelRatioF()));
  });
  title_ = makeLabel(this, "titleMedium");
  title_->setObjectName(QStringLiteral("servicesEmptyTitle"));
  title_->setAlignment(Qt::AlignCenter);
  detail_ = makeLabel(this, "bodyMedium", {}, "muted");
  detail_->setObjectName(QStringLiteral("servicesEmptyDetail"));
  detail_->setAlignment(Qt::AlignCenter);
  detail_->setWordWrap(true);
  newService_ = new QPushButton(this);
  newService_->setObjectName(QStringLiteral("servicesEmptyNew"));
  newService_->setCursor(Qt::PointingHandCursor);
  newService_->setIconSize(QSize(18, 18));
  followTheme(newService_, [this] {
    newService_->setIcon(AppIcons::icon(QStringLiteral("add"), colors(newService_).onPrimary, 18));
  });
  // onNew is moved into the slot. An empty function is checked first, so a click then does nothing
  // rather than throwing std::bad_function_call.
  connect(newService_, &QPushButton::clicked, this, [onNew = std::move(onNew)] {
    if (onNew) onNew();
  });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  // A stretch of 1 above and 2 below puts the block about a third of the way down the free height,
  // not at its middle.
  column->addStretch(1);
  column->addWidget(glyph);
  column->addSpacing(12);
  column->addWidget(title_);
  column->addSpacing(6);
  column->addWidget(detail_);
  column->addSpacing(24);
  column->addWidget(newService_, 0, Qt::AlignHCenter);
  column->addStretch(2);
  // The title, hint and button are built without text, so any new or changed string belongs in
  // relabel.
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

void ServicesEmptyState::setCanManage(bool canManage) { newService_->setVisible(canManage); }

void ServicesEmptyState::relabel() {
  const AppLocalizations& l = AppLocalizations::of(this);
  title_->setText(l.text(QStringLiteral("No services yet"), QStringLiteral("Hakuna huduma bado")));
  detail_->setText(l.text(QStringLiteral("Add services (e.g. delivery, repair) that you sell with flexible prices."),
                          QStringLiteral("Ongeza huduma (k.m. utoaji, ukarabati) unazouza kwa bei zinazobadilika.")));
  newService_->setText(l.text(QStringLiteral("New Service"), QStringLiteral("Huduma Mpya")));
  // The accessible name copies the translated text so that screen readers follow the language as
  // well.
  newService_->setAccessibleName(newService_->text());
}
