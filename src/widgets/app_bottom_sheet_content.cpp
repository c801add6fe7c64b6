/*
 * Builds a sheet's body (handle, title row, scrolling child, optional action row) and reports its
 * height through heightForWidth so the hosting sheet can size it. The height adds up the fixed
 * paddings and gaps, the title wrapped to the inner width, the child's height and the action row.
 * It is capped at 90 % of the window, and the scroll area absorbs the rest. Changes to the child,
 * the title or the close button call updateGeometry so the host asks again.
 */
#include "widgets/app_bottom_sheet_content.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/page_app_bar.h"
#include "widgets/sheet_handle.h"

namespace {

constexpr int padLeft = 20, padRight = 20, padTop = 10, padBottom = 20;
constexpr int handleHeight = 4, gapAfterHandle = 18, gapAfterTitle = 12, gapBeforeActions = 20;
constexpr int titleRowSpacing = 8;

}  // namespace

AppBottomSheetContent::AppBottomSheetContent(const QString& title, QWidget* child, const QList<QWidget*>& actions,
                                             QWidget* parent)
    : QWidget(parent), child_(child) {
  setObjectName("appBottomSheetContent");
  // Height-for-width makes layouts ask heightForWidth, because the wrapped title and the child's
  // height depend on the width.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padLeft, padTop, padRight, padBottom);
  layout->setSpacing(0);
  layout->addWidget(new SheetHandle(this, QSize(40, handleHeight)), 0, Qt::AlignHCenter);
  layout->addSpacing(gapAfterHandle);

  title_ = new QLabel(this);
  title_->setObjectName("sheetTitle");
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  title_->setFont(AppTypography::titleLarge().withWeight(800).font());
  QPalette pal = title_->palette();
  pal.setColor(QPalette::WindowText, colors(this).onSurface);
  title_->setPalette(pal);
  title_->setText(title);
  titleRow_ = new QHBoxLayout;
  titleRow_->setSpacing(titleRowSpacing);
  titleRow_->addWidget(title_, 1, Qt::AlignVCenter);
  layout->addLayout(titleRow_);
  layout->addSpacing(gapAfterTitle);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("sheetBody");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  // The child moves into the scroll area without a background fill of its own. The filter
  // installed next sees its layout requests.
  child_->setParent(scroll_);
  child_->setAutoFillBackground(false);
  scroll_->setWidget(child_);
  child_->installEventFilter(this);
  layout->addWidget(scroll_, 1);

  setActions(actions);
}

bool AppBottomSheetContent::eventFilter(QObject* watched, QEvent* event) {
  if (watched == child_ && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::eventFilter(watched, event);
}

void AppBottomSheetContent::setActions(const QList<QWidget*>& actions) {
  // Only the first call with actions adds a row; later calls are ignored, so the actions cannot be
  // replaced.
  if (actions.isEmpty() || actionsRow_) return;
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  {
    layout->addSpacing(gapBeforeActions);
    actionsRow_ = new QWidget(this);
    actionsRow_->setObjectName("sheetActions");
    auto* row = new QHBoxLayout(actionsRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addStretch(1);
    for (QWidget* action : actions) row->addWidget(action);
    layout->addWidget(actionsRow_);
  }
}

void AppBottomSheetContent::addCloseButton() {
  // Repeated calls add no second button.
  if (close_) return;
  close_ = makeAppBarIconButton(QStringLiteral("close"), QStringLiteral("sheetCloseButton"), this);
  relabelOnLanguageChange(close_, [button = close_](const AppLocalizations& l10n) {
    const QString close = l10n.text(QStringLiteral("Close"), QStringLiteral("Funga"));
    button->setToolTip(close);
    button->setAccessibleName(close);
  });
  // Closes with an empty value, which showAppBottomSheet turns into nothing, the same as a
  // dismissal.
  connect(close_, &QToolButton::clicked, this, [this] { closeAppBottomSheet(this); });
  titleRow_->addWidget(close_, 0, Qt::AlignVCenter);
  updateGeometry();
}

int AppBottomSheetContent::titleRowHeight(int width) const {
  if (!close_) return title_->heightForWidth(width);
  const int closeWidth = close_->width();
  // The title wraps in the width left beside the button and the spacing. For example, width 320
  // with a 40-wide button leaves the title 272.
  return std::max(title_->heightForWidth(std::max(0, width - closeWidth - titleRowSpacing)), close_->height());
}

void AppBottomSheetContent::setTitle(const QString& title) {
  title_->setText(title);
  updateGeometry();
}

// Read from the window at every call, so the cap follows the window's height.
int AppBottomSheetContent::maxHeight() const { return int(0.9 * window()->height()); }

int AppBottomSheetContent::naturalHeight(int width) const {
  // The side paddings come off first: a 360-wide sheet lays out its title and child in 320, and
  // never in less than 0.
  const int inner = std::max(0, width - padLeft - padRight);
  int h = padTop + handleHeight + gapAfterHandle + titleRowHeight(inner) + gapAfterTitle + padBottom;
  // A child without height-for-width counts its size hint's height.
  h += child_->hasHeightForWidth() ? child_->heightForWidth(inner) : child_->sizeHint().height();
  if (actionsRow_) h += gapBeforeActions + actionsRow_->sizeHint().height();
  return h;
}

int AppBottomSheetContent::heightForWidth(int width) const { return std::min(naturalHeight(width), maxHeight()); }

QSize AppBottomSheetContent::sizeHint() const {
  // The hint is never narrower than 360, and its height is the capped height at that width.
  const int w = std::max(360, QWidget::sizeHint().width());
  return {w, heightForWidth(w)};
}
