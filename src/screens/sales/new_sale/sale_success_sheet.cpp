/*
 * Shows the confirmation sheet after a sale: on first show a circle grows with an overshooting
 * ease, and once that animation finishes a check mark is stroked inside it. Two QVariantAnimations
 * write circleScale_ and checkProgress_ on the sheet. The nested Badge reads those fields back
 * whenever refresh() is called and repaints only when something it draws has changed. The two
 * buttons close the enclosing bottom sheet with false or true, and all texts are set by relabel on
 * language changes. A success sound is started and detached from the constructor.
 */
#include "screens/sales/new_sale/sale_success_sheet.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "screens/sales/new_sale/enter_presses.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/app_sounds.h"
#include "utils/formatters.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/motion/motion.h"
#include "widgets/sheet_handle.h"
#include "widgets/text_label.h"

namespace {

// Side in pixels of the square badge; at a scale of 1 the circle fills it exactly.
constexpr int kBadgeSize = 64;

}  // namespace

void CheckStrokePainter::paint(QPainter& painter, const QSizeF& size) const {
  // A progress of 0 or less draws nothing, so the badge's idle painter builds no path at all.
  if (progress_ <= 0) return;
  const double w = size.width();
  const double h = size.height();
  // The points are fractions of the given size, so the check scales with the badge: at 64 x 64 it
  // runs (17.92, 33.28) -> (28.16, 43.52) -> (47.36, 23.04), segments of about 14.48 and 28.07.
  QPainterPath path(QPointF(0.28 * w, 0.52 * h));
  path.lineTo(0.44 * w, 0.68 * h);
  path.lineTo(0.74 * w, 0.36 * h);
  // A progress above 1 is clamped, so the stroke never runs past the last point; at 64 x 64 a
  // progress of 0.5 gives a length of about 21.28.
  const double length = path.length() * std::min(progress_, 1.0);
  // The part of the path up to `length`: whole segments, then the cut one.
  QPainterPath part(path.elementAt(0));
  double walked = 0;
  for (int i = 1; i < path.elementCount(); ++i) {
    const QPointF from = path.elementAt(i - 1);
    const QPointF to = path.elementAt(i);
    const double segment = QLineF(from, to).length();
    // The first segment that reaches the target length is cut by interpolation: with 21.28, the
    // 14.48 segment is kept whole and the next is cut at t = (21.28 - 14.48) / 28.07, about 0.24.
    if (walked + segment >= length) {
      // A zero-length segment gives t = 0 rather than a division by zero.
      const double t = segment > 0 ? (length - walked) / segment : 0;
      part.lineTo(from + (to - from) * t);
      break;
    }
    part.lineTo(to);
    walked += segment;
  }
  QPen pen(color_, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // save and restore keep this pen, brush and render hint from staying on the caller's painter.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(part);
  painter.restore();
}

// The circle in the success container colour, scaled about its centre, holding the check.
class SaleSuccessSheet::Badge : public QWidget {
 public:
  // The fixed size keeps the layout from stretching the circle. Painting reads the animation
  // fields straight from sheet_.
  explicit Badge(SaleSuccessSheet* sheet) : QWidget(sheet), sheet_(sheet) {
    setObjectName(QStringLiteral("saleSuccessBadge"));
    setFixedSize(kBadgeSize, kBadgeSize);
  }

 protected:
  // Scales about the widget centre, so a scale of 0 is a point. Values above 1 during the OutBack
  // overshoot are clipped at the widget's edges. The check is drawn under the same transform.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = sheet_->circleScale_;
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-width() / 2.0, -height() / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(semanticColors(this).successContainer);
    p.drawEllipse(QRectF(rect()));
    check_.paint(p, QSizeF(size()));
  }
  // A palette or style change may bring a new success colour; refresh rebuilds the check painter
  // and repaints if the colour differs.
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) refresh();
  }

 public:
  // Repaints when the circle grew or when the check's progress or colour changed.
  void refresh(bool circleChanged = false) {
    // A fresh painter is built from the sheet's current progress and colour and compared with the
    // kept one, so ticks that leave both equal cause no update.
    const CheckStrokePainter next(sheet_->checkProgress_, semanticColors(this).success);
    const bool checkChanged = next.shouldRepaint(check_);
    check_ = next;
    if (circleChanged || checkChanged) update();
  }

 private:
  // Not owned: the sheet is this widget's parent.
  SaleSuccessSheet* sheet_;
  // Holds a progress of 0 and an invalid colour until the first refresh.
  CheckStrokePainter check_{0.0, QColor()};
};

// Both animations run from 0 to 1 and are parented to the sheet. Their ticks feed the fields the
// badge reads. The layout then stacks the handle, badge, title, message and the two buttons.
SaleSuccessSheet::SaleSuccessSheet(double amount, QWidget* parent) : QWidget(parent), amount_(amount) {
  setObjectName(QStringLiteral("saleSuccessSheet"));
  circleController_ = new QVariantAnimation(this);
  circleController_->setObjectName(QStringLiteral("circleController"));
  circleController_->setStartValue(0.0);
  circleController_->setEndValue(1.0);
  circleController_->setEasingCurve(QEasingCurve::OutBack);
  // The duration may come out as 0 or less; showEvent and startCheck then skip the animation and
  // jump to the end state.
  circleController_->setDuration(Motion::ms(kCircleDuration));
  checkController_ = new QVariantAnimation(this);
  checkController_->setObjectName(QStringLiteral("checkController"));
  checkController_->setStartValue(0.0);
  checkController_->setEndValue(1.0);
  checkController_->setEasingCurve(QEasingCurve::OutCubic);
  checkController_->setDuration(Motion::ms(kCheckDuration));
  // Each tick stores the eased value, which can exceed 1 under OutBack. refresh(true) forces a
  // repaint because the check painter alone would not see a scale change.
  connect(circleController_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    circleScale_ = v.toDouble();
    badge_->refresh(true);
  });
  connect(checkController_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    checkProgress_ = v.toDouble();
    badge_->refresh();
  });
  // The check is drawn once the circle has grown, never on a sheet that has gone.
  connect(circleController_, &QVariantAnimation::finished, this, [this] {
    // Pins the end value, so the check is always drawn into a full-size circle.
    circleScale_ = 1.0;
    if (!closed_ && isVisible()) startCheck();
  });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 10, 24, 24);
  column->setSpacing(0);
  column->addWidget(new SheetHandle(this), 0, Qt::AlignHCenter);
  column->addSpacing(24);
  badge_ = new Badge(this);
  column->addWidget(badge_, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  title_ = makeLabel(this, "titleLarge");
  title_->setObjectName(QStringLiteral("saleSuccessTitle"));
  title_->setAlignment(Qt::AlignCenter);
  column->addWidget(title_);
  column->addSpacing(8);
  message_ = makeLabel(this, "bodyMedium", {}, "muted");
  message_->setObjectName(QStringLiteral("saleSuccessMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  column->addWidget(message_);
  column->addSpacing(24);
  again_ = new QPushButton(this);
  again_->setObjectName(QStringLiteral("recordAnotherButton"));
  again_->setCursor(Qt::PointingHandCursor);
  again_->setMinimumHeight(48);
  column->addWidget(again_);
  column->addSpacing(10);
  home_ = new QPushButton(this);
  home_->setObjectName(QStringLiteral("goHomeButton"));
  home_->setCursor(Qt::PointingHandCursor);
  home_->setMinimumHeight(48);
  setVariant(home_, Variant::outlined);
  column->addWidget(home_);
  // closeAppBottomSheet gets false from Record another and true from Go home, so the opener can
  // tell the two choices apart.
  connect(again_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this, false); });
  connect(home_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this, true); });
  auto* enter = new EnterPresses(this);
  again_->installEventFilter(enter);
  home_->installEventFilter(enter);
  // Focus given to the sheet goes to Record another, the same button showEvent focuses.
  setFocusProxy(again_);
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });

  // The sound's task is detached, so the sheet never waits on it.
  detach(AppSounds::playSaleSuccess(), QStringLiteral("sale sound"));
}

// The message is the formatted amount followed by a localised sentence, so the amount keeps the
// app's currency format in both languages. The accessible names copy the button texts.
void SaleSuccessSheet::relabel() {
  const auto& l = AppLocalizations::of(this);
  title_->setText(l.text(QStringLiteral("Sale recorded"), QStringLiteral("Uuzaji umerekodiwa")));
  message_->setText(formatTzs(amount_) + l.text(QStringLiteral(" has been recorded successfully."),
                                                QStringLiteral(" imerekodiwa kikamilifu.")));
  again_->setText(l.text(QStringLiteral("Record another"), QStringLiteral("Rekodi nyingine")));
  again_->setAccessibleName(again_->text());
  home_->setText(l.text(QStringLiteral("Go home"), QStringLiteral("Rudi nyumbani")));
  home_->setAccessibleName(home_->text());
}

QString SaleSuccessSheet::messageText() const { return message_->text(); }

// Runs its body only on the first show: started_ keeps a later re-show from replaying the
// animation or moving focus again.
void SaleSuccessSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  again_->setFocus(Qt::PopupFocusReason);
  if (circleController_->duration() <= 0) {
    // Instant motion: the end state at once (a zero-length run would not finish by itself).
    circleScale_ = 1.0;
    badge_->refresh(true);
    startCheck();
    return;
  }
  circleController_->start();
}

void SaleSuccessSheet::hideEvent(QHideEvent* event) {
  // A minimised window hides it too; only the sheet's own closing counts.
  if (!event->spontaneous()) closed_ = true;
  QWidget::hideEvent(event);
}

// Follows the same instant rule as showEvent: with no duration the check is drawn whole at once;
// otherwise the check animation runs and its ticks repaint the badge.
void SaleSuccessSheet::startCheck() {
  if (checkController_->duration() <= 0) {
    checkProgress_ = 1.0;
    badge_->refresh();
    return;
  }
  checkController_->start();
}
