/*
 * Builds the bar across the top of a page as one horizontal row: the back button, a gap, an elided
 * title that takes the spare width, then any actions appended at the end. Leading widgets go in
 * just before the title. The bar paints its own surface fill and a one-pixel line along its
 * bottom.
 */
#include "widgets/page_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "widgets/elided_label.h"
#include "l10n/relabel_on_language_change.h"
#include "router/navigator_stack.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"

QToolButton* makeAppBarIconButton(const QString& icon, const QString& objectName, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setIconSize(QSize(24, 24));
  button->setFixedSize(40, 40);
  // The lambda keeps its own copy of the icon name, so the icon can be redrawn in the on-surface
  // colour of whatever theme is in force.
  followTheme(button, [button, icon] { button->setIcon(AppIcons::icon(icon, colors(button).onSurface)); });
  return button;
}

PageAppBar::PageAppBar(std::function<void()> onBack, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pageAppBar"));
  // 8 top margin + 40 button + 9 bottom margin = 57, so the buttons sit clear of the one-pixel
  // line painted on the last row.
  setFixedHeight(57);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(8, 8, 12, 9);
  row_->setSpacing(4);
  back_ = makeAppBarIconButton(QStringLiteral("arrow_back"), QStringLiteral("appBarBack"), this);
  setVariant(back_, Variant::appBarBack);
  back_->setProperty(kNoOpeningFocus, true);
  // The callback moves into the click handler; if it is empty, a click does nothing.
  connect(back_, &QToolButton::clicked, this, [onBack = std::move(onBack)] {
    if (onBack) onBack();
  });
  relabelOnLanguageChange(back_, [this](const AppLocalizations& l10n) {
    const QString text = l10n.text(QStringLiteral("Back"), QStringLiteral("Rudi"));
    back_->setToolTip(text);
    back_->setAccessibleName(text);
  });
  title_ = new ElidedLabel(true, this);
  title_->setObjectName(QStringLiteral("appBarTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(AppTypography::titleLarge().font());
  row_->addWidget(back_);
  row_->addSpacing(8);
  // Stretch 1 lets the title take all the spare width, which pushes the actions added later to the
  // end of the row.
  row_->addWidget(title_, 1);
}

void PageAppBar::setTitle(const QString& title) { title_->setFullText(title); }

QString PageAppBar::title() const { return title_->fullText(); }

void PageAppBar::setBackVisible(bool visible) { back_->setVisible(visible); }

void PageAppBar::addAction(QWidget* action) { row_->addWidget(action); }

// Goes in at the title's current index (2 at first, after the back button and the gap), so several
// leading widgets keep the order in which they were added.
void PageAppBar::addLeading(QWidget* widget) { row_->insertWidget(row_->indexOf(title_), widget); }

void PageAppBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colors(this).surface);
  // Drawn after the fill, so the line covers the bottom pixel row.
  p.fillRect(QRect(0, height() - 1, width(), 1), colors(this).outlineVariant);
}
