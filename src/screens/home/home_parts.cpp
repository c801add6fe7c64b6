/*
 * Builds the small widgets of the home tab and the text helpers they use. Each widget reads its
 * theme colours at paint or style time. The tappable ones (banner, tile, order row) hold a
 * callback that runs on a left-button release inside them, or on Enter, Return or Space while they
 * have focus. The stock banner restyles its children on each palette change. The bell paints its
 * badge over the tool button's own painting. The placeholder lays out its four boxes in one row or
 * two, by the desktop flag.
 */
#include "screens/home/home_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/motion/motion.h"

namespace home_parts {

QString orderTimeText(const QDateTime& time) {
  // Converted to local time first, so a UTC timestamp shows the clock time of the machine the app
  // runs on.
  const QTime t = time.toLocalTime().time();
  // Hours 0 and 12 both read 12: 00:30 gives "12:30 am" and 13:05 gives "1:05 pm".
  const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
  // The minutes are padded to two digits, so 9:05 does not come out as 9:5.
  return QStringLiteral("%1:%2 %3")
      .arg(hour12)
      .arg(t.minute(), 2, 10, QLatin1Char('0'))
      .arg(t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString badgeText(int unread) {
  // Zero and negative counts give an empty string, which the bell takes to mean no badge.
  if (unread <= 0) return {};
  // From 100 up the text stays at three characters, so the badge keeps its size.
  return unread >= 100 ? QStringLiteral("99+") : QString::number(unread);
}

QString greetingFor(int hour, bool swahili) {
  if (hour < 12) return swahili ? QStringLiteral("Habari za asubuhi") : QStringLiteral("Good morning");
  // Hour 16 still counts as afternoon; 17 and later give the evening greeting.
  if (hour <= 16) return swahili ? QStringLiteral("Habari za mchana") : QStringLiteral("Good afternoon");
  return swahili ? QStringLiteral("Habari za jioni") : QStringLiteral("Good evening");
}

}  // namespace home_parts

namespace {

// Height of one placeholder box. Two rows take 2 × 98 + 12 = 208 px.
constexpr int kPlaceholderHeight = 98;
constexpr int kGap = 12;
constexpr int kActionSquare = 52;

// Takes the colour by value and returns the copy with its alpha replaced, not multiplied.
QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(float(alpha));
  return c;
}

// Status colour and icon of an order.
std::pair<QColor, QString> statusLook(const QString& status, const QWidget* w) {
  // Any status other than these three falls through to the muted colour and a help icon.
  if (status == QLatin1String("completed")) return {semanticColors(w).success, QStringLiteral("check_circle")};
  if (status == QLatin1String("pending")) return {semanticColors(w).warning, QStringLiteral("schedule")};
  if (status == QLatin1String("cancelled")) return {colors(w).error, QStringLiteral("cancel")};
  return {colors(w).onSurfaceVariant, QStringLiteral("help_outline")};
}

// A small round dot in one colour.
class Dot : public QWidget {
 public:
  // Fixed at 10×10, so the ellipse drawn over rect() is a circle.
  Dot(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) { setFixedSize(10, 10); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(rect());
  }

 private:
  QColor color_;
};

}  // namespace

// ---- StatsPlaceholder

StatsPlaceholder::StatsPlaceholder(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("statsPlaceholder"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatsPlaceholder::setDesktop(bool desktop) {
  if (desktop_ == desktop) return;
  desktop_ = desktop;
  // updateGeometry makes the layout read the new height hint: 98 on desktop, 208 otherwise.
  updateGeometry();
  update();
}

QSize StatsPlaceholder::sizeHint() const {
  return {400, desktop_ ? kPlaceholderHeight : 2 * kPlaceholderHeight + kGap};
}

void StatsPlaceholder::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colors(this).surfaceContainer);
  const int columns = desktop_ ? 4 : 2;
  // Each box shares the width left after the gaps: at 400 px and two columns, (400 − 12) / 2 = 194
  // px.
  const double w = (width() - kGap * (columns - 1)) / double(columns);
  // There are always four boxes. With two columns, indices 2 and 3 wrap to a second row 110 px
  // lower.
  for (int i = 0; i < 4; ++i) {
    const int row = i / columns, col = i % columns;
    p.drawRoundedRect(QRectF(col * (w + kGap), row * (kPlaceholderHeight + kGap), w, kPlaceholderHeight), 16, 16);
  }
}

// ---- StockBanner

StockBanner::StockBanner(Kind kind, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), kind_(kind), onTap_(std::move(onTap)) {
  // The object name tells the two kinds apart, so each banner can be looked up by name.
  setObjectName(kind == Kind::lowStock ? QStringLiteral("lowStockBanner") : QStringLiteral("expiringBanner"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  icon_ = new AppIcon(kind == Kind::lowStock ? QStringLiteral("warning_amber") : QStringLiteral("event_busy"), 22, this);
  label_ = new QLabel(this);
  label_->setWordWrap(true);
  // Plain text format keeps the label from reading any of its text as rich text.
  label_->setTextFormat(Qt::PlainText);
  setTextStyle(label_, "labelLarge");
  arrow_ = new AppIcon(QStringLiteral("chevron_right"), 20, this);
  row->addWidget(icon_);
  // Stretch 1 gives the label the spare width, so it wraps while the icon and the arrow keep their
  // sizes.
  row->addWidget(label_, 1);
  row->addWidget(arrow_);
  // Sets the colours once here. Later palette changes call restyle through changeEvent.
  restyle();
}

void StockBanner::setText(const QString& text) {
  label_->setText(text);
  setAccessibleName(text);
}

QString StockBanner::text() const { return label_->text(); }

void StockBanner::setTappable(bool tappable) {
  // A banner that is not tappable loses the arrow, the hand cursor and keyboard focus. The event
  // handlers also check tappable_, so clicks and keys then do nothing.
  tappable_ = tappable;
  arrow_->setVisible(tappable);
  setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
}

void StockBanner::restyle() {
  // Low stock uses the warning colours. Expiring uses the error colour for both the accent and the
  // text.
  const QColor accent = kind_ == Kind::lowStock ? semanticColors(this).warning : colors(this).error;
  const QColor text = kind_ == Kind::lowStock ? semanticColors(this).onWarningContainer : colors(this).error;
  // Only the children are restyled here: a style sheet on the banner itself would change its
  // palette and call this again.
  label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(text.name(QColor::HexArgb)));
  icon_->setColor(accent);
  arrow_->setColor(accent);
  update();
}

void StockBanner::paintEvent(QPaintEvent*) {
  const QColor accent = kind_ == Kind::lowStock ? semanticColors(this).warning : colors(this).error;
  // The expiring fill is the error colour at 8 % alpha over whatever lies behind the banner.
  const QColor fill = kind_ == Kind::lowStock ? semanticColors(this).warningContainer : withAlpha(colors(this).error, 0.08);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The border's opacity rises from 0.3 to 0.8 while the banner has focus; this is its focus mark.
  p.setPen(QPen(withAlpha(accent, hasFocus() ? 0.8 : 0.3), 1));
  p.setBrush(fill);
  // Inset by half a pixel so the 1 px border falls on whole pixels and is not cut off at the
  // widget's edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void StockBanner::changeEvent(QEvent* e) {
  // The base handling runs first. Then a palette change recolours the label and icons to the new
  // theme.
  QFrame::changeEvent(e);
  if (e->type() == QEvent::PaletteChange) restyle();
}

void StockBanner::mouseReleaseEvent(QMouseEvent* e) {
  // Only the release is handled and no pressed state is kept. A press dragged off the banner and
  // released outside it does nothing.
  if (tappable_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void StockBanner::keyPressEvent(QKeyEvent* e) {
  if (tappable_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    return;
  }
  // Other keys, and all keys while not tappable, go to the base class.
  QFrame::keyPressEvent(e);
}

// ---- ActionTile

ActionTile::ActionTile(Action action, QWidget* parent) : QWidget(parent), action_(std::move(action)) {
  // Takes keyboard focus and names itself after its label for tooltips and accessibility.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(action_.label);
  setToolTip(action_.label);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActionTile::setLabel(const QString& label) {
  action_.label = label;
  setAccessibleName(label);
  setToolTip(label);
  update();
}

// The height is the square, an 8 px gap, one label line and 4 px.
QSize ActionTile::sizeHint() const { return {76, kActionSquare + 8 + QFontMetrics(AppTypography::labelSmall().font()).height() + 4}; }
QSize ActionTile::minimumSizeHint() const { return {kActionSquare, sizeHint().height()}; }

// Same state, no change. Otherwise the press value jumps when motion is instant, or animates from
// where it stands.
void ActionTile::setPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  if (Motion::instant()) {
    press_ = pressed ? 1.0 : 0.0;
    update();
    return;
  }
  if (!anim_) {
    anim_ = new QVariantAnimation(this);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      press_ = v.toDouble();
      update();
    });
  }
  anim_->stop();
  anim_->setStartValue(press_);
  anim_->setEndValue(pressed ? 1.0 : 0.0);
  anim_->setDuration(Motion::ms(Motion::fast));
  anim_->start();
}

void ActionTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // At full press the scale is 0.92, so the square and the icon shrink to 92 % and the fill alpha
  // goes from 0.10 to 0.18.
  const double scale = 1.0 - 0.08 * press_;
  const double side = kActionSquare * scale;
  const QRectF square((width() - side) / 2.0, (kActionSquare - side) / 2.0, side, side);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(action_.accent, 0.10 + 0.08 * press_));
  p.drawRoundedRect(square, 16 * scale, 16 * scale);
  // Focus shows as a 2 px accent ring at 60 % opacity, drawn 2 px outside the square.
  if (hasFocus()) {
    p.setPen(QPen(withAlpha(action_.accent, 0.6), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(square.adjusted(-2, -2, 2, 2), 18, 18);
  }
  const int iconSize = int(24 * scale);
  const QPixmap icon = AppIcons::pixmap(action_.icon, iconSize, action_.accent, devicePixelRatioF());
  p.drawPixmap(QPointF(square.center().x() - iconSize / 2.0, square.center().y() - iconSize / 2.0), icon);
  p.setPen(colors(this).onSurface);
  p.setFont(AppTypography::labelSmall().font());
  const QRect labelRect(0, kActionSquare + 8, width(), height() - kActionSquare - 8);
  p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
             p.fontMetrics().elidedText(action_.label, Qt::ElideRight, width()));
}

void ActionTile::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) setPressed(true);
}

void ActionTile::mouseReleaseEvent(QMouseEvent* e) {
  // Read before setPressed clears it, so only a release that follows a press here taps.
  const bool wasPressed = pressed_;
  setPressed(false);
  if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && action_.onTap)
    action_.onTap();
}

void ActionTile::leaveEvent(QEvent* e) {
  setPressed(false);
  QWidget::leaveEvent(e);
}

void ActionTile::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && action_.onTap) {
    action_.onTap();
    return;
  }
  QWidget::keyPressEvent(e);
}

// ---- RecentOrderRow

RecentOrderRow::RecentOrderRow(const SaleOrder& order, bool swahili, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  // The object name carries the order id, so each row can be found by its order.
  setObjectName(QStringLiteral("recentOrder_") + order.id);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // Picks the dot and icon colour and the icon name from the order's status.
  const auto [statusColor, statusIcon] = statusLook(order.status, this);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 10, 4, 10);
  row->setSpacing(12);
  row->addWidget(new Dot(statusColor, this), 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* firstLine = new QHBoxLayout;
  // A missing or empty customer name falls back to a fixed placeholder, chosen by the swahili
  // flag.
  const QString customer = order.customerName && !order.customerName->isEmpty()
                               ? *order.customerName
                               : (swahili ? QStringLiteral("N/A") : QStringLiteral("Walk-in Customer"));
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setText(customer);
  // With an Ignored horizontal policy and a 40 px floor, the name gives up width to the total. A
  // long name is cut off and does not push the total aside.
  title_->setMinimumWidth(40);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextStyle(title_, "titleSmall");
  auto* total = new QLabel(formatTzs(order.totalAmount), this);
  total->setObjectName(QStringLiteral("orderTotal"));
  setTextStyle(total, "titleSmall");
  firstLine->addWidget(title_, 1);
  firstLine->addWidget(total);

  auto* secondLine = new QHBoxLayout;
  // The subtitle starts with "#" and the order's short number.
  QString subtitle = QLatin1Char('#') + order.shortNumber();
  // createdAt comes first and orderedAt is the fallback. With neither, the subtitle is just the
  // number.
  if (const auto when = order.createdAt ? order.createdAt : order.orderedAt)
    subtitle += QStringLiteral(" · ") + home_parts::orderTimeText(*when);
  subtitle_ = new QLabel(subtitle, this);
  subtitle_->setTextFormat(Qt::PlainText);
  setTextStyle(subtitle_, "bodySmall");
  setTextTone(subtitle_, "muted");
  auto* icon = new AppIcon(statusIcon, 16, this);
  icon->setColor(statusColor);
  secondLine->addWidget(subtitle_, 1);
  secondLine->addWidget(icon);

  texts->addLayout(firstLine);
  texts->addLayout(secondLine);
  row->addLayout(texts, 1);
  // Screen readers hear the customer and the formatted total, joined by a comma.
  setAccessibleName(customer + QStringLiteral(", ") + total->text());
}

QString RecentOrderRow::titleText() const { return title_->text(); }
QString RecentOrderRow::subtitleText() const { return subtitle_->text(); }

void RecentOrderRow::mouseReleaseEvent(QMouseEvent* e) {
  // Taps on a left-button release inside the row. No pressed state is kept.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void RecentOrderRow::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(e);
}

// ---- NotificationBell

NotificationBell::NotificationBell(QWidget* parent) : QToolButton(parent) {
  setObjectName(QStringLiteral("notificationBell"));
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  setIconSize(QSize(24, 24));
  setFixedSize(40, 40);
  // The icon is tinted with the current onSurface colour. changeEvent tints it again when the
  // palette changes.
  setIcon(AppIcons::icon(QStringLiteral("notifications"), colors(this).onSurface));
}

void NotificationBell::setUnread(int unread) {
  // Repaints at once. A count of 0 clears the badge, and paintEvent then skips it.
  badge_ = home_parts::badgeText(unread);
  update();
}

void NotificationBell::changeEvent(QEvent* e) {
  QToolButton::changeEvent(e);
  if (e->type() == QEvent::PaletteChange) setIcon(AppIcons::icon(QStringLiteral("notifications"), colors(this).onSurface));
}

void NotificationBell::paintEvent(QPaintEvent* e) {
  // The tool button paints first, so the badge lies over the icon.
  QToolButton::paintEvent(e);
  if (badge_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = AppTypography::labelSmall().font();
  font.setPixelSize(10);
  font.setWeight(QFont::Bold);
  p.setFont(font);
  // The badge is at least 16 px wide, else the text width plus 4 px on each side: a circle for one
  // digit, a pill for "99+".
  const int w = std::max(16, p.fontMetrics().horizontalAdvance(badge_) + 8);
  // Pinned 2 px from the right edge and 3 px from the top of the 40 px button.
  const QRectF pill(width() - w - 2, 3, w, 16);
  p.setPen(Qt::NoPen);
  p.setBrush(colors(this).error);
  // A radius of 8 on a 16 px height gives fully round ends.
  p.drawRoundedRect(pill, 8, 8);
  p.setPen(colors(this).onError);
  p.drawText(pill, Qt::AlignCenter, badge_);
}
